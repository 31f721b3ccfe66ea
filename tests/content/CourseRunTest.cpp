// Every generated career course can be finished by a rolling ball: ODE (an
// outside reference, not the game's physics) rolls a sphere of the ball's
// size over each course's floor, steered towards the gates in their number
// order and then the goal, and must reach the goal without falling off. A
// portal carries it on as the game does: drawn in within 0.6 of the portal's
// radius, then put on the destination its pad's surface names. Together the
// courses hold every kind of level object and special surface.
#include "core/FileSystem.h"
#include "render/Material.h"
#include "render/BankTestSupport.h"
#include "render/Entity.h"
#include "render/model/EntityBank.h"
#include "render/model/SpatialTree.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

struct POINT2 {
    float x, y, z;
    bool portal = false; // reached when the portal draws the ball in
};

// A portal of the course and the destination it carries the ball to.
struct PORTAL {
    POINT2 at;
    float radius;
    POINT2 destination;
};

// The ball: the generated balls' radius and mass; the steering pushes
// towards the next point with a force no stronger than a ball's handling.
constexpr double BALL_RADIUS = 1.0, BALL_MASS = 1.0, GRAVITY = 9.81;
constexpr double CRUISE_SPEED = 7.0, MAX_FORCE = 12.0, REACHED = 2.5;
constexpr double STEP = 0.01, TIME_LIMIT = 240.0;
// The game draws the ball into a portal once it is this near its middle
// (in portal radii, past the ball's own radius) and within this height of
// the point 1.2 over it.
constexpr double PORTAL_REACH = 0.6, PORTAL_HEIGHT = 5.0;

// The names of the materials a collision tree's polygons use.
std::set<std::string> TreeMaterials(const SPATIALTREE& tree)
{
    std::set<std::string> names;
    for (int k = 0; k < tree.polygons.count; ++k) {
        int m = tree.polygons.items[k].material;
        if (m < MaterialArray.count && MaterialArray[m]) names.insert(MaterialArray[m]->name);
    }
    return names;
}

class CourseRunTest : public bank_test::BANK_TEST {
protected:
    void SetUp() override
    {
        BANK_TEST::SetUp();
        FileSystem.ClearPaths();
        FileSystem.Path(KESTRIX_CONTENT_DIR);
        dInitODE2(0);
    }
    void TearDown() override
    {
        dCloseODE();
        FileSystem.ClearPaths();
        BANK_TEST::TearDown();
    }

    static POINT2 Position(const ENTITY* e)
    {
        VECTOR p;
        e->transform.GetPos(p);
        return {p.x, p.y, p.z};
    }
    static float Yaw(const ENTITY* e)
    {
        VECTOR r;
        e->transform.GetRot(r);
        return r.y;
    }
};

struct CONTACTS {
    dWorldID world;
    dJointGroupID joints;
};

void NearCallback(void* data, dGeomID a, dGeomID b)
{
    auto* c = static_cast<CONTACTS*>(data);
    dContact contact[8];
    int n = dCollide(a, b, 8, &contact[0].geom, sizeof(dContact));
    for (int i = 0; i < n; ++i) {
        contact[i].surface.mode = dContactBounce;
        contact[i].surface.mu = 1.0;
        contact[i].surface.bounce = 0.1;
        dJointAttach(dJointCreateContact(c->world, c->joints, &contact[i]), dGeomGetBody(a), dGeomGetBody(b));
    }
}

// The points the ball steers through: each gate, with the course's corner
// before it when the gate lies on a piece running the other way; the goal.
// Two gates on straights along z side by side have a portal between them:
// the ball steers into it and goes on from its destination.
std::vector<POINT2> Route(POINT2 start, const std::vector<std::pair<POINT2, float>>& gates, POINT2 goal,
                          const std::vector<PORTAL>& portals)
{
    std::vector<POINT2> route;
    POINT2 previous = start;
    bool alongZ = true;
    auto add = [&](POINT2 next, bool nextAlongZ) {
        const PORTAL* portal = nullptr;
        if (alongZ && nextAlongZ && previous.x != next.x)
            for (const PORTAL& p : portals)
                if (p.at.x == previous.x && p.destination.x == next.x) portal = &p;
        if (portal) {
            POINT2 in = portal->at;
            in.portal = true;
            route.push_back(in);
            route.push_back(portal->destination);
        } else if (previous.x != next.x && previous.z != next.z)
            route.push_back(alongZ ? POINT2{previous.x, next.y, next.z} : POINT2{next.x, next.y, previous.z});
        route.push_back(next);
        previous = next;
        alongZ = nextAlongZ;
    };
    for (const auto& [at, yaw] : gates) add(at, std::abs(yaw) < 0.1f);
    add(goal, alongZ);
    return route;
}

// Rolls the ball from start through the route; the simulated seconds it
// took, or a negative number when it fell off or ran out of time.
double Roll(const SPATIALTREE& floor, POINT2 start, const std::vector<POINT2>& route,
            const std::vector<PORTAL>& portals, std::string* where)
{
    dWorldID world = dWorldCreate();
    dWorldSetGravity(world, 0, -GRAVITY, 0);
    dSpaceID space = dSimpleSpaceCreate(nullptr);
    dJointGroupID joints = dJointGroupCreate(0);
    dTriMeshDataID data = dGeomTriMeshDataCreate();
    dGeomTriMeshDataBuildSingle(data, floor.vertices.items, sizeof(SPATIAL_VERTEX), floor.vertices.count,
                                floor.polygons.items, floor.polygons.count * 3, sizeof(SPATIAL_POLYGON));
    dCreateTriMesh(space, data, nullptr, nullptr, nullptr);
    dBodyID ball = dBodyCreate(world);
    dMass mass;
    dMassSetSphereTotal(&mass, BALL_MASS, BALL_RADIUS);
    dBodySetMass(ball, &mass);
    dGeomSetBody(dCreateSphere(space, BALL_RADIUS), ball);
    dBodySetPosition(ball, start.x, start.y + 4, start.z);
    float lowest = start.y;
    for (const POINT2& p : route) lowest = std::min(lowest, p.y);

    CONTACTS contacts = {world, joints};
    size_t next = 0;
    double t = 0;
    for (; t < TIME_LIMIT && next < route.size(); t += STEP) {
        const dReal* p = dBodyGetPosition(ball);
        const dReal* v = dBodyGetLinearVel(ball);
        if (p[1] < lowest - 10) break;
        double dx = route[next].x - p[0], dz = route[next].z - p[2], d = std::hypot(dx, dz);
        if (route[next].portal) {
            const PORTAL* portal = nullptr;
            for (const PORTAL& q : portals)
                if (q.at.x == route[next].x && q.at.z == route[next].z) portal = &q;
            if (d - BALL_RADIUS < PORTAL_REACH * portal->radius &&
                std::abs(p[1] - (portal->at.y + 1.2)) < PORTAL_HEIGHT) {
                const POINT2& to = portal->destination;
                dBodySetPosition(ball, to.x, to.y, to.z);
                dBodySetLinearVel(ball, 0, 0, 0);
                dBodySetAngularVel(ball, 0, 0, 0);
                ++next;
                continue;
            }
        } else if (d < REACHED) {
            ++next;
            continue;
        }
        double fx = (dx / d * CRUISE_SPEED - v[0]) * 4, fz = (dz / d * CRUISE_SPEED - v[2]) * 4;
        double f = std::hypot(fx, fz);
        if (f > MAX_FORCE) fx *= MAX_FORCE / f, fz *= MAX_FORCE / f;
        dBodyAddForce(ball, fx, 0, fz);
        dSpaceCollide(space, &contacts, NearCallback);
        dWorldQuickStep(world, STEP);
        dJointGroupEmpty(joints);
    }
    const dReal* p = dBodyGetPosition(ball);
    char text[160];
    std::snprintf(text, sizeof text, "stopped at (%.1f, %.1f, %.1f) heading for point %zu of %zu after %.1f s", p[0],
                  p[1], p[2], next, route.size(), t);
    *where = text;
    bool finished = next == route.size();
    dJointGroupDestroy(joints);
    dSpaceDestroy(space); // destroys the geoms
    dGeomTriMeshDataDestroy(data);
    dWorldDestroy(world);
    return finished ? t : -1;
}

} // namespace

TEST_F(CourseRunTest, EveryCareerCourseCanBeRolledFromStartThroughItsGatesToTheGoal)
{
    int rolledThroughPortals = 0;
    for (int theme = 1; theme <= 8; ++theme)
        for (char level = 'a'; level <= 'f'; ++level) {
            char name[64];
            std::snprintf(name, sizeof name, "Levels\\Theme%02d\\Theme%02d%c.3df", theme, theme, level);
            SCOPED_TRACE(name);
            ENTITY_BANK bank;
            bank.Load(name, false);
            bank.Build();
            int floorIndex = bank.FindEntity("Course"), startIndex = bank.FindEntity("START");
            int goalIndex = bank.FindEntity("GOAL");
            ASSERT_GE(floorIndex, 0);
            ASSERT_GE(startIndex, 0);
            ASSERT_GE(goalIndex, 0);
            const ENTITY* floor = EntityArray[floorIndex];
            ASSERT_NE(floor->tree, nullptr);
            EXPECT_EQ(floor->collisionType, 1);
            EXPECT_TRUE(floor->flags & ENTITY_STATIC);

            std::vector<std::pair<POINT2, float>> gates;
            for (int n = 1;; ++n) {
                char gate[16];
                std::snprintf(gate, sizeof gate, "GATE%02d", n);
                int index = bank.FindEntity(gate);
                if (index < 0) break;
                gates.push_back({Position(EntityArray[index]), Yaw(EntityArray[index])});
            }
            EXPECT_GE(gates.size(), 3u);
            std::vector<PORTAL> portals;
            if (int p = bank.FindEntity("PORTAL"); p >= 0) {
                const ENTITY* portal = EntityArray[p];
                ASSERT_NE(portal->tree, nullptr);
                std::string destination;
                for (const std::string& m : TreeMaterials(*portal->tree))
                    if (m.rfind("TELE", 0) == 0) destination = m;
                int to = bank.FindEntity(destination.c_str());
                ASSERT_GE(to, 0) << "the portal names " << destination;
                portals.push_back({Position(portal), portal->sphereRadius, Position(EntityArray[to])});
            }
            POINT2 start = Position(EntityArray[startIndex]);
            std::string where;
            std::vector<POINT2> route = Route(start, gates, Position(EntityArray[goalIndex]), portals);
            int intoPortals = 0;
            for (const POINT2& p : route) intoPortals += p.portal;
            EXPECT_EQ(intoPortals, int(portals.size())) << "the route passes every portal";
            rolledThroughPortals += intoPortals;
            double seconds = Roll(*floor->tree, start, route, portals, &where);
            EXPECT_GT(seconds, 0) << where;
            bank.Free();
            FileSystem.ReleaseAll();
        }
    EXPECT_GE(rolledThroughPortals, 1);
}

// Every kind of level object and special surface the game acts on is met
// somewhere along the career courses (and so in the arcade ladder, which
// plays them), and each portal's pad names a destination of its own level.
TEST_F(CourseRunTest, TheCoursesHoldEveryObjectAndSurfaceKind)
{
    const std::vector<std::string> objects = {"PORTAL", "TELE", "SUCK_", "BLOW_", "SPARK", "GATE", "GOAL"};
    const std::vector<std::string> surfaces = {"BUMPER", "BUMP6", "MAG_", "BRAKE", "CHARGE", "SPEED", "TELE", "OUT_"};
    std::set<std::string> found;
    for (int theme = 1; theme <= 8; ++theme)
        for (char level = 'a'; level <= 'f'; ++level) {
            char name[64];
            std::snprintf(name, sizeof name, "Levels\\Theme%02d\\Theme%02d%c.3df", theme, theme, level);
            SCOPED_TRACE(name);
            ENTITY_BANK bank;
            bank.Load(name, false);
            bank.Build();
            for (int e = bank.firstEntity; e < bank.firstEntity + bank.entityCount; ++e) {
                const ENTITY* entity = EntityArray[e];
                std::string entityName(entity->name, strnlen(entity->name, sizeof entity->name));
                for (const std::string& kind : objects)
                    if (entityName.rfind(kind, 0) == 0) found.insert("object " + kind);
                if (!entity->tree) continue;
                for (const std::string& m : TreeMaterials(*entity->tree)) {
                    for (const std::string& kind : surfaces)
                        if (m.rfind(kind, 0) == 0) found.insert("surface " + kind);
                    if (m.rfind("TELE", 0) == 0) {
                        EXPECT_GE(bank.FindEntity(m.c_str()), 0) << m;
                    }
                }
            }
            bank.Free();
            FileSystem.ReleaseAll();
        }
    for (const std::string& kind : objects) EXPECT_TRUE(found.count("object " + kind)) << kind;
    for (const std::string& kind : surfaces) EXPECT_TRUE(found.count("surface " + kind)) << kind;
}
