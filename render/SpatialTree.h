#pragma once
// The spatial tree of an entity's polygons (collision meshes, projected
// shadows). Only the type so far: entities own one when their record carries
// polygon data.
class SPATIALTREE {
public:
    virtual ~SPATIALTREE() = default;
};
