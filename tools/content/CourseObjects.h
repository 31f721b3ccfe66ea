#pragma once
// The things along a career course besides its floor, gates and pickups:
// fans that blow the ball on down a straight, electric sparks crackling
// beside the road, and loose barrels and crates to knock about; and the
// fans' housings, which show where a fan's push comes from.
#include "Content.h"
#include "Geometry.h"

#include <vector>

namespace content {

// The course's corner points in order (each run between two is straight,
// along z or along x), which runs are plain road (not a jump, not the gap a
// portal carries the ball over), the road's width and the seed of the
// course.
void AddCourseObjects(BANK_BUILDER& b, int theme, int level, const std::vector<VEC3>& corners,
                      const std::vector<bool>& plainRuns, float roadWidth, uint64_t seed);

// What a player sees of a fan: a pair of fans on stands, one beside each
// rail of a road roadWidth wide at the road point, shrouds round turning
// blades, facing along yaw (0 is +z). The air's own zone is the fan
// object, which is never drawn.
void AddFanHousing(BANK_BUILDER& b, VEC3 road, float yaw, bool blowing, float roadWidth);

} // namespace content
