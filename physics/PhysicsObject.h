#pragma once
// The physics side of one instance: its bodies (one, index 0, in this
// design), its own collision space inside the world's, a collision mask and
// the pose it started from. The world owns every object; the game keeps
// pointers and moves the instance through the forwarders, which take a body
// index and do not check it.
#include "core/Containers.h"
#include "core/Matrix.h"
#include "core/Vector.h"

#include <ode/ode.h>

#include <cstdint>

class ENTITY;
class INSTANCE;
class PHYSICS_BODY;
class PHYSICS_WORLD;

class PHYSICS_OBJECT {
public:
    PHYSICS_OBJECT(PHYSICS_WORLD& world, INSTANCE* instance);
    ~PHYSICS_OBJECT();
    PHYSICS_OBJECT(const PHYSICS_OBJECT&) = delete;
    PHYSICS_OBJECT& operator=(const PHYSICS_OBJECT&) = delete;

    // Places body 0 and stops it dead; a dynamic body then sleeps until
    // something wakes it.
    void SetTransform(const MATRIX& m);
    void SetPositionRotation(const VECTOR& position, const VECTOR& rotation);
    void StoreStartTransform();

    // The world's hooks around a frame's steps.
    void CopyInstanceToBodies(); // animated parts push their pose to their bodies
    void UpdateVelocities(float stepped);
    void CopyBodiesToInstance(); // the other parts follow their bodies
    void DebugDraw();

    // The entity of the instance's root node, null without one.
    ENTITY* RootEntity() const;

    void SetPosition(const VECTOR& position, int index);
    void SetRotation(const VECTOR& euler, int index);
    void SetPositionFromMatrix(const MATRIX& m, int index);
    void SetRotationFromMatrix(const MATRIX& m, int index);
    MATRIX& GetMatrix(MATRIX& out, int index) const;
    MATRIX& GetRotationMatrix(MATRIX& out, int index) const;
    VECTOR& GetPosition(VECTOR& out, int index) const;
    void SetLinearVelocity(const VECTOR& v, int index);
    void SetAngularVelocity(const VECTOR& v, int index);
    VECTOR& GetLinearVelocity(VECTOR& out, int index) const;
    VECTOR& GetAngularVelocity(VECTOR& out, int index) const;
    void SetForce(const VECTOR& f, int index);
    void SetTorque(const VECTOR& t, int index);
    void ApplyLinearAcceleration(const VECTOR& a, int index);
    void AddLinearVelocity(const VECTOR& d, int index);
    void AddAngularVelocity(const VECTOR& d, int index);
    void SetMass(float total, int index);
    float GetMass(int index) const;
    void AddTorque(const VECTOR& t, int index);
    // Body index's sleep: a disabled body is left out of the steps until it
    // is enabled again (or a contact wakes it). Each does nothing, and
    // BodyAsleep and HasBody answer false, for an index without a body.
    bool HasBody(int index) const;
    void EnableBody(int index);
    void DisableBody(int index);
    bool BodyAsleep(int index) const;
    // Whether the world's gravity pulls body index.
    void SetGravityMode(bool on, int index);

    ARRAY<PHYSICS_BODY*> bodies;
    dSpaceID space = nullptr;
    INSTANCE* instance = nullptr; // not owned
    // Objects whose masks share a bit never collide.
    uint32_t collisionMask = 0;
    MATRIX startTransform;
};
