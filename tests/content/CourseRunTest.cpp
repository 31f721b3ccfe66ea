// Every generated career course can be finished by a rolling ball: ODE (an
// outside reference, not the game's physics) rolls a sphere of the ball's
// size over each course's floor, steered towards the gates in their number
// order and then the goal, and must reach the goal without falling off. A
// portal carries it on as the game does: drawn in within 0.6 of the portal's
// radius, then put on the destination its pad's surface names. A ball put
// back at a gate after a fall, as the game puts it, rolls on from there
// along the way the gate faces. A slow ball at a jump's lip, wherever it is
// across the road, goes over: nothing at the lip holds it. Together the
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
// How long a ball put back at a gate is driven the way it faces.
constexpr double FORWARD_SECONDS = 1.5;
// The game draws the ball into a portal once it is this near its middle
// (in portal radii, past the ball's own radius) and within this height of
// the point 1.2 over it.
constexpr double PORTAL_REACH = 0.6, PORTAL_HEIGHT = 5.0;

// What the level tests read of a career course.
struct COURSE {
    const ENTITY* floor = nullptr;
    POINT2 start, goal;
    std::vector<std::pair<POINT2, float>> gates; // position and yaw, in number order
    std::vector<PORTAL> portals;
};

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

    // Calls visit with each career course's bank, loaded and built.
    template <typename VISIT>
    static void ForEachBank(VISIT visit)
    {
        for (int theme = 1; theme <= 8; ++theme)
            for (char level = 'a'; level <= 'f'; ++level) {
                char name[64];
                std::snprintf(name, sizeof name, "Levels\\Theme%02d\\Theme%02d%c.3df", theme, theme, level);
                SCOPED_TRACE(name);
                ENTITY_BANK bank;
                bank.Load(name, false);
                bank.Build();
                visit(bank);
                bank.Free();
                FileSystem.ReleaseAll();
            }
    }

    // Calls visit with each career course's bank and what the tests read
    // of it.
    template <typename VISIT>
    void ForEachCourse(VISIT visit)
    {
        ForEachBank([&](ENTITY_BANK& bank) {
            COURSE course;
            if (ReadCourse(bank, course)) visit(bank, course);
        });
    }

    static bool ReadCourse(const ENTITY_BANK& bank, COURSE& course)
    {
        int floorIndex = bank.FindEntity("Course"), startIndex = bank.FindEntity("START");
        int goalIndex = bank.FindEntity("GOAL");
        EXPECT_GE(floorIndex, 0);
        EXPECT_GE(startIndex, 0);
        EXPECT_GE(goalIndex, 0);
        if (floorIndex < 0 || startIndex < 0 || goalIndex < 0) return false;
        course.floor = EntityArray[floorIndex];
        EXPECT_NE(course.floor->tree, nullptr);
        EXPECT_EQ(course.floor->collisionType, 1);
        EXPECT_TRUE(course.floor->flags & ENTITY_STATIC);
        course.start = Position(EntityArray[startIndex]);
        course.goal = Position(EntityArray[goalIndex]);
        for (int n = 1;; ++n) {
            char gate[16];
            std::snprintf(gate, sizeof gate, "GATE%02d", n);
            int index = bank.FindEntity(gate);
            if (index < 0) break;
            course.gates.push_back({Position(EntityArray[index]), Yaw(EntityArray[index])});
        }
        EXPECT_GE(course.gates.size(), 3u);
        if (int p = bank.FindEntity("PORTAL"); p >= 0) {
            const ENTITY* portal = EntityArray[p];
            EXPECT_NE(portal->tree, nullptr);
            if (!portal->tree) return false;
            std::string destination;
            for (const std::string& m : TreeMaterials(*portal->tree))
                if (m.rfind("TELE", 0) == 0) destination = m;
            int to = bank.FindEntity(destination.c_str());
            EXPECT_GE(to, 0) << "the portal names " << destination;
            if (to < 0) return false;
            course.portals.push_back({Position(portal), portal->sphereRadius, Position(EntityArray[to])});
        }
        return course.floor->tree != nullptr;
    }
};

// A ball on a course's floor in a world of its own. grip is the contacts'
// friction: the game's ball never slides (an unbounded grip), the steered
// ball of the course run rolls with an ordinary one.
class ROLLING_BALL {
public:
    ROLLING_BALL(const SPATIALTREE& floor, double grip) : grip(grip)
    {
        world = dWorldCreate();
        dWorldSetGravity(world, 0, -GRAVITY, 0);
        space = dSimpleSpaceCreate(nullptr);
        joints = dJointGroupCreate(0);
        data = dGeomTriMeshDataCreate();
        dGeomTriMeshDataBuildSingle(data, floor.vertices.items, sizeof(SPATIAL_VERTEX), floor.vertices.count,
                                    floor.polygons.items, floor.polygons.count * 3, sizeof(SPATIAL_POLYGON));
        mesh = dCreateTriMesh(space, data, nullptr, nullptr, nullptr);
        ball = dBodyCreate(world);
        dMass mass;
        dMassSetSphereTotal(&mass, BALL_MASS, BALL_RADIUS);
        dBodySetMass(ball, &mass);
        dGeomSetBody(dCreateSphere(space, BALL_RADIUS), ball);
    }
    ~ROLLING_BALL()
    {
        dJointGroupDestroy(joints);
        dSpaceDestroy(space); // destroys the geoms
        dGeomTriMeshDataDestroy(data);
        dWorldDestroy(world);
    }
    ROLLING_BALL(const ROLLING_BALL&) = delete;
    ROLLING_BALL& operator=(const ROLLING_BALL&) = delete;

    // Put at a place with a velocity, rolling with it (no spin against the
    // floor).
    void Place(POINT2 at, double vx = 0, double vz = 0)
    {
        dBodyEnable(ball);
        dBodySetPosition(ball, at.x, at.y, at.z);
        dBodySetLinearVel(ball, vx, 0, vz);
        dBodySetAngularVel(ball, vz / BALL_RADIUS, 0, -vx / BALL_RADIUS);
    }
    POINT2 At() const
    {
        const dReal* p = dBodyGetPosition(ball);
        return {float(p[0]), float(p[1]), float(p[2])};
    }
    const dReal* Velocity() const { return dBodyGetLinearVel(ball); }
    // A push as steering gives it: towards the velocity (vx, vz), no harder
    // than a ball's handling allows.
    void Steer(double vx, double vz)
    {
        const dReal* v = Velocity();
        double fx = (vx - v[0]) * 4, fz = (vz - v[2]) * 4, f = std::hypot(fx, fz);
        if (f > MAX_FORCE) fx *= MAX_FORCE / f, fz *= MAX_FORCE / f;
        dBodyAddForce(ball, fx, 0, fz);
    }
    void Push(double fx, double fy, double fz) { dBodyAddForce(ball, fx, fy, fz); }
    // The height of the floor under (x, z) within 10 below y.
    bool FloorUnder(double x, double y, double z, double* floorY) const
    {
        dGeomID ray = dCreateRay(nullptr, 10);
        dGeomRaySet(ray, x, y, z, 0, -1, 0);
        dContactGeom hit;
        bool found = dCollide(ray, mesh, 1, &hit, sizeof hit) > 0;
        if (found) *floorY = hit.pos[1];
        dGeomDestroy(ray);
        return found;
    }
    void Step()
    {
        dSpaceCollide(space, this, &ROLLING_BALL::Near);
        dWorldQuickStep(world, STEP);
        dJointGroupEmpty(joints);
    }

private:
    static void Near(void* self, dGeomID a, dGeomID b)
    {
        auto* r = static_cast<ROLLING_BALL*>(self);
        dContact contact[8];
        int n = dCollide(a, b, 8, &contact[0].geom, sizeof(dContact));
        for (int i = 0; i < n; ++i) {
            contact[i].surface.mode = dContactBounce;
            contact[i].surface.mu = r->grip;
            contact[i].surface.bounce = 0.1;
            dJointAttach(dJointCreateContact(r->world, r->joints, &contact[i]), dGeomGetBody(a), dGeomGetBody(b));
        }
    }

    double grip;
    dWorldID world;
    dSpaceID space;
    dJointGroupID joints;
    dTriMeshDataID data;
    dGeomID mesh;
    dBodyID ball;
};

// The points the ball steers through: each gate, with the course's corner
// before it when the gate lies on a piece running the other way; the goal.
// Two gates on straights along z side by side have a portal between them:
// the ball steers into it and goes on from its destination.
// The route starts at start, heading along z or not.
std::vector<POINT2> Route(POINT2 start, bool startAlongZ, const std::vector<std::pair<POINT2, float>>& gates,
                          POINT2 goal, const std::vector<PORTAL>& portals)
{
    std::vector<POINT2> route;
    POINT2 previous = start;
    bool alongZ = startAlongZ;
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
// took, or a negative number when it fell off or ran out of time. With a
// heading, the ball is first driven along it for a moment, as a player
// puts back at a gate drives on the way the ball faces, and must have come
// nearer the route's first point.
double Roll(const SPATIALTREE& floor, POINT2 start, const std::vector<POINT2>& route,
            const std::vector<PORTAL>& portals, std::string* where, const float* heading = nullptr)
{
    ROLLING_BALL ball(floor, 1.0);
    ball.Place({start.x, start.y + 4, start.z});
    float lowest = start.y;
    for (const POINT2& p : route) lowest = std::min(lowest, p.y);
    auto away = [&](POINT2 p) { return std::hypot(route[0].x - p.x, route[0].z - p.z); };

    size_t next = 0;
    double t = 0;
    bool onward = true;
    if (heading) {
        const double from = away(start);
        for (; t < FORWARD_SECONDS; t += STEP) {
            ball.Steer(std::sin(*heading) * CRUISE_SPEED, std::cos(*heading) * CRUISE_SPEED);
            ball.Step();
        }
        onward = away(ball.At()) < from - 1;
    }
    for (; onward && t < TIME_LIMIT && next < route.size(); t += STEP) {
        const POINT2 p = ball.At();
        if (p.y < lowest - 10) break;
        double dx = route[next].x - p.x, dz = route[next].z - p.z, d = std::hypot(dx, dz);
        if (route[next].portal) {
            const PORTAL* portal = nullptr;
            for (const PORTAL& q : portals)
                if (q.at.x == route[next].x && q.at.z == route[next].z) portal = &q;
            if (d - BALL_RADIUS < PORTAL_REACH * portal->radius &&
                std::abs(p.y - (portal->at.y + 1.2)) < PORTAL_HEIGHT) {
                ball.Place(portal->destination);
                ++next;
                continue;
            }
        } else if (d < REACHED) {
            ++next;
            continue;
        }
        ball.Steer(dx / d * CRUISE_SPEED, dz / d * CRUISE_SPEED);
        ball.Step();
    }
    const POINT2 p = ball.At();
    char text[200];
    std::snprintf(text, sizeof text, "%s at (%.1f, %.1f, %.1f) heading for point %zu of %zu after %.1f s",
                  onward ? "stopped" : "driven forward, went away from the next point", p.x, p.y, p.z, next,
                  route.size(), t);
    *where = text;
    return next == route.size() ? t : -1;
}

} // namespace

TEST_F(CourseRunTest, EveryCareerCourseCanBeRolledFromStartThroughItsGatesToTheGoal)
{
    int rolledThroughPortals = 0, respawns = 0;
    ForEachCourse([&](const ENTITY_BANK&, const COURSE& course) {
        std::string where;
        std::vector<POINT2> route = Route(course.start, true, course.gates, course.goal, course.portals);
        int intoPortals = 0;
        for (const POINT2& p : route) intoPortals += p.portal;
        EXPECT_EQ(intoPortals, int(course.portals.size())) << "the route passes every portal";
        rolledThroughPortals += intoPortals;
        EXPECT_GT(Roll(*course.floor->tree, course.start, route, course.portals, &where), 0) << where;

        // Put back at each gate after a fall: on the road under it, facing
        // the gate's way, and rolled on from there through the gates after
        // it to the goal.
        for (size_t k = 0; k < course.gates.size(); ++k) {
            SCOPED_TRACE("put back at gate " + std::to_string(k + 1));
            const auto& [at, yaw] = course.gates[k];
            std::vector<std::pair<POINT2, float>> after(course.gates.begin() + long(k) + 1, course.gates.end());
            route = Route(at, std::abs(yaw) < 0.1f, after, course.goal, course.portals);
            EXPECT_GT(Roll(*course.floor->tree, at, route, course.portals, &where, &yaw), 0) << where;
            ++respawns;
        }
    });
    EXPECT_GE(rolledThroughPortals, 1);
    EXPECT_GE(respawns, 48 * 3);
}

// The road under a sucking fan before a jump ends at the lip; a slow ball
// anywhere across the road there, drifting towards the nearer rail or not,
// with the fan pulling and the game's grip (the ball never slides), goes
// over the lip and drops towards the landing: nothing holds it at the lip.
TEST_F(CourseRunTest, ASlowBallAtAJumpsLipGoesOverWhereverItIsAcrossTheRoad)
{
    // The game's fans at the default settings, per frame at 30 frames a
    // second: the strength factor and the zone's radius.
    constexpr double FAN_POWER = 2.0, FAN_RADIUS = 6.0, FRAMES_PER_SECOND = 30.0;
    constexpr double FALLEN = 2.0, WAIT = 6.0;
    int lips = 0;
    ForEachCourse([&](const ENTITY_BANK& bank, const COURSE& course) {
        for (int e = bank.firstEntity; e < bank.firstEntity + bank.entityCount; ++e) {
            const ENTITY* fan = EntityArray[e];
            const std::string name(fan->name, strnlen(fan->name, sizeof fan->name));
            float strength = 0, length = 0;
            if (name.rfind("SUCK_", 0) != 0 || std::sscanf(name.c_str(), "SUCK_%f_%f", &strength, &length) != 2)
                continue;
            const POINT2 f = Position(fan);
            const float yaw = Yaw(fan);
            // The pull, towards the fan along its axis (its own z).
            const double ax = -std::sin(yaw), az = -std::cos(yaw);
            const double pull = FAN_POWER * strength / 100 * FRAMES_PER_SECOND;
            ASSERT_LT(std::abs(ax), 0.01) << "a jump's fan faces along z";
            // The lip: where the road under the fan's axis ends, looking
            // from the far end of its zone towards it.
            ROLLING_BALL ball(*course.floor->tree, dInfinity);
            double lip = 0, lipY = 0, y = 0;
            bool road = false;
            for (double back = length; back > 0 && ball.FloorUnder(f.x, f.y + 2, f.z - az * back, &y) && y > f.y - 3;
                 back -= 0.05) {
                lip = f.z - az * back;
                lipY = y;
                road = true;
            }
            ASSERT_TRUE(road) << "no road under the fan " << name;
            ++lips;
            for (double dx : {-4.0, -3.0, 0.0, 3.0, 4.0})
                for (double back : {0.0, 0.5, 1.0, 1.5})
                    for (double speed : {0.0, 0.5, 1.5}) {
                        SCOPED_TRACE(name + " across " + std::to_string(dx) + " back " +
                                     std::to_string(back) + " speed " + std::to_string(speed));
                        const double drift = dx < 0 ? -1.0 : dx > 0 ? 1.0 : 0.0;
                        ball.Place({float(f.x + dx), float(lipY + BALL_RADIUS + 0.01), float(lip - az * back)}, drift,
                                   az * speed);
                        bool over = false;
                        for (double t = 0; t < WAIT && !over; t += STEP) {
                            const POINT2 p = ball.At();
                            over = p.y < lipY + BALL_RADIUS - FALLEN;
                            const double lx = p.x - f.x, ly = p.y - f.y, lz = (p.z - f.z) * -az;
                            if (lz > 0 && lz < length && lx * lx + ly * ly < FAN_RADIUS * FAN_RADIUS)
                                ball.Push(ax * pull, 0, az * pull);
                            ball.Step();
                        }
                        const POINT2 p = ball.At();
                        EXPECT_TRUE(over) << "held at (" << p.x - f.x << ", " << p.y - lipY << ", " << p.z - lip
                                          << ") from the lip's middle";
                    }
        }
    });
    EXPECT_GE(lips, 1);
}

// Every kind of level object and special surface the game acts on is met
// somewhere along the career courses (and so in the arcade ladder, which
// plays them), and each portal's pad names a destination of its own level.
TEST_F(CourseRunTest, TheCoursesHoldEveryObjectAndSurfaceKind)
{
    const std::vector<std::string> objects = {"PORTAL", "TELE", "SUCK_", "BLOW_", "SPARK", "GATE", "GOAL"};
    const std::vector<std::string> surfaces = {"BUMPER", "BUMP6", "MAG_", "BRAKE", "CHARGE", "SPEED", "TELE", "OUT_"};
    std::set<std::string> found;
    ForEachBank([&](ENTITY_BANK& bank) {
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
    });
    for (const std::string& kind : objects) EXPECT_TRUE(found.count("object " + kind)) << kind;
    for (const std::string& kind : surfaces) EXPECT_TRUE(found.count("surface " + kind)) << kind;
}
