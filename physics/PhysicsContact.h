#pragma once
// The records the physics world hands out: PHYSICS_CONTACT to the game's
// contact callback during a step, PHYSICS_HIT to the callers of the sphere
// and ray queries.
#include "core/Plane.h"
#include "core/Vector.h"

#include <ode/ode.h>

class INSTANCE;
class MATERIAL;

// One contact, reported once for each of its two bodies on the same record.
struct PHYSICS_CONTACT {
    // In and out: when still set after both reports, no contact joint is
    // made. It starts set when either body's entity asks for no joint.
    bool noJoint = false;
    dContact* contact = nullptr;      // a report may change its surface
    MATERIAL* material = nullptr;     // of the triangle hit, null off a mesh
    int otherPart = 0;
    INSTANCE* otherInstance = nullptr;
    // The receiving body's velocity relative to the other body, along this
    // report's normal, as a vector.
    VECTOR normalVelocity;
    VECTOR point; // the contact point moved along this report's normal by the depth
    PLANE plane;  // through point, with this report's normal

    // The surface the step will give the contact joint. Without a contact
    // (HasSurface false) the setters do nothing and the getters answer 0.
    bool HasSurface() const { return contact != nullptr; }
    dReal Friction() const { return contact ? contact->surface.mu : 0; }
    void AddFriction(float amount)
    {
        if (contact) contact->surface.mu += amount;
    }
    void SetBounce(float bounce)
    {
        if (contact) contact->surface.bounce = bounce;
    }
    void SetBounceVelocity(float velocity)
    {
        if (contact) contact->surface.bounce_vel = velocity;
    }
    // The contact's own normal, as ODE reports it for the two geoms.
    VECTOR SurfaceNormal() const
    {
        if (!contact) return VECTOR(0, 0, 0);
        return VECTOR(float(contact->geom.normal[0]), float(contact->geom.normal[1]), float(contact->geom.normal[2]));
    }

    // The contact's friction from now on (FLT_MAX: it never slides).
    void SetFriction(float mu)
    {
        if (contact) contact->surface.mu = mu;
    }
};

// The game's contact callback: (self instance, self part, other instance,
// other part, the record). Runs inside the step: it must not add or remove
// physics objects.
using PHYSICS_CONTACT_CALLBACK = void (*)(INSTANCE* self, int selfPart, INSTANCE* other, int otherPart,
                                          PHYSICS_CONTACT* contact);

// One result of a sphere or ray query.
struct PHYSICS_HIT {
    // Sphere: distance from the centre over the radius. Ray: distance from
    // the start over the segment's length (0 at the start, 1 at the end).
    float key = 0;
    VECTOR position;
    VECTOR normal; // as ODE reports it for (query geom, body geom)
    MATERIAL* material = nullptr;
    INSTANCE* instance = nullptr;
    float depth = 0;
    dGeomID geom1 = nullptr; // the query geom
    dGeomID geom2 = nullptr; // the body's geom transform
};
