#pragma once
// A physics body: one ODE body (none for a static body) and its collision
// shape, held in a geom transform that sits in the owner's space. Contacts
// name the transform, whose data is the body. The game moves and pushes the
// body through the operations below; pushes that matter wake it.
#include "core/Matrix.h"
#include "core/Vector.h"

#include <ode/ode.h>

class ENTITY;
class INSTANCE;
class MATERIAL;
class PHYSICS_OBJECT;
class PHYSICS_WORLD;
class SPATIALTREE;

class PHYSICS_BODY {
public:
    virtual ~PHYSICS_BODY();
    PHYSICS_BODY(const PHYSICS_BODY&) = delete;
    PHYSICS_BODY& operator=(const PHYSICS_BODY&) = delete;

    // Wire frames while the window's display mode asks for them: the geom
    // first, then the body.
    virtual void DebugDraw();
    virtual void DebugDrawBody();
    virtual void DebugDrawGeom();
    // Sets the ODE body's mass for the shape; fatal without an ODE body.
    virtual void SetMass(float total);
    virtual float GetCollisionGeomHeight();
    // The MaterialArray index of a triangle of the shape; -1 off a mesh or
    // for a triangle the mesh does not have.
    virtual int TriangleMaterialIndex(int triangle) const;
    // That material, null without one.
    MATERIAL* TriangleMaterial(int triangle) const;

    // Pose, through the transform (which moves the ODE body when there is one).
    void SetCentreOfMassOffset(const VECTOR& offset);
    void SetPosition(const VECTOR& position);
    VECTOR GetPosition() const;
    void SetRotation(const VECTOR& euler);
    void SetRotationFromMatrix(const MATRIX& m);
    void SetPositionFromMatrix(const MATRIX& m);
    MATRIX GetRotationMatrix() const;
    MATRIX GetMatrix() const;

    // Motion. On a static body the setters and adders do nothing and the
    // getters give zero.
    void SetLinearVelocity(const VECTOR& v);
    void SetAngularVelocity(const VECTOR& v);
    void SetForce(const VECTOR& f);
    void SetTorque(const VECTOR& t);
    VECTOR GetLinearVelocity() const;
    VECTOR GetAngularVelocity() const;
    VECTOR GetForce() const;
    VECTOR GetTorque() const;
    void AddLinearVelocity(const VECTOR& d);
    void AddAngularVelocity(const VECTOR& d);
    void AddForce(const VECTOR& f);
    void AddTorque(const VECTOR& t);
    void ApplyLinearAcceleration(const VECTOR& a);
    float GetMass() const;

    // After a frame's steps: the velocity history, the acceleration over
    // the stepped time (kept as it was when no step ran) and the speed
    // clamps, angular first.
    void UpdateVelocity(float stepped);

    PHYSICS_OBJECT* GetObject() const { return owner; }
    INSTANCE* GetInstance() const;
    ENTITY* GetEntity() const; // of the instance node this body moves
    bool IsMesh() const;

    int part = -1; // the instance node it moves; 0 once its object holds it
    dBodyID body = nullptr;
    dGeomID shape = nullptr;
    dGeomID transform = nullptr;
    dMass mass{};
    PHYSICS_OBJECT* owner = nullptr;
    VECTOR centreOfMassOffset;
    VECTOR previousVelocity;
    VECTOR currentVelocity;
    VECTOR acceleration;

protected:
    explicit PHYSICS_BODY(PHYSICS_OBJECT* owner);
    // The steps every shape shares once it exists: the transform in the
    // owner's space, the ODE body unless the owner's root entity is static,
    // the collision bits and the links back to this body.
    void Attach(PHYSICS_WORLD& world, dGeomID newShape);
    void NeedBody(const char* noBodyText) const;
    // The collision transform's own position and rotation.
    MATRIX TransformMatrix() const;
};

class PHYSICS_BODY_SPHERE : public PHYSICS_BODY {
public:
    PHYSICS_BODY_SPHERE(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner, float radius);
    // White at the body's pose, red at the collision transform's.
    void DebugDrawBody() override;
    void DebugDrawGeom() override;
    void SetMass(float total) override;
    float GetCollisionGeomHeight() override;
    float Radius() const;
};

class PHYSICS_BODY_BOX : public PHYSICS_BODY {
public:
    PHYSICS_BODY_BOX(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner, float x, float y, float z);
    // The body's box drawn a little inside the shape's (white), so both
    // show where they meet; the shape's at the collision transform (red).
    void DebugDrawBody() override;
    void DebugDrawGeom() override;
    void SetMass(float total) override;
    float GetCollisionGeomHeight() override;
    VECTOR Lengths() const;
};

// A capsule or a cylinder, standing along y with radius max(x, z) / 2; its
// height is the diameter plus the length.
class PHYSICS_BODY_STANDING : public PHYSICS_BODY {
public:
    float GetCollisionGeomHeight() override;
    float Radius() const;
    float Length() const;

protected:
    using PHYSICS_BODY::PHYSICS_BODY;
    // The shape stood up along y, then attached.
    void AttachStanding(PHYSICS_WORLD& world, dGeomID lyingShape);
};

// y is the whole height; Length is that of the straight part.
class PHYSICS_BODY_CAPSULE : public PHYSICS_BODY_STANDING {
public:
    PHYSICS_BODY_CAPSULE(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner, float x, float y, float z);
    void SetMass(float total) override;
};

// y is the length.
class PHYSICS_BODY_CYLINDER : public PHYSICS_BODY_STANDING {
public:
    PHYSICS_BODY_CYLINDER(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner, float x, float y, float z);
    void SetMass(float total) override;
};

// Built on a spatial tree's vertex and polygon arrays, which it shares: the
// tree must outlive the body.
class PHYSICS_BODY_TRIMESH : public PHYSICS_BODY {
public:
    PHYSICS_BODY_TRIMESH(PHYSICS_WORLD& world, PHYSICS_OBJECT* owner, const SPATIALTREE* tree);
    ~PHYSICS_BODY_TRIMESH() override;
    // Draws nothing.
    void DebugDraw() override;
    // A mesh has no mass of its own: nothing reaches ODE.
    void SetMass(float total) override;
    float GetCollisionGeomHeight() override;
    int TriangleMaterialIndex(int triangle) const override;

    dTriMeshDataID meshData = nullptr;
    const SPATIALTREE* tree = nullptr;
};
