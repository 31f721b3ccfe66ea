/*
 * Takes pieces off a ball's model to fly as physics bodies, puts them back, and dents or ripples
 * the ball's main mesh, node 0. Build sets up the pieces and saves the main mesh's positions,
 * which restoring and rippling start from. QueueImpact only records a hit; ProcessImpacts later
 * detaches the piece and dents the mesh, one hit a call, while SetState and Explode detach at
 * once. A piece shares its entity with the ball's node, so Detach changes the vertices, flags and
 * collision type that the ball also uses, and Reattach has to undo it. Clear does this for all
 * pieces and needs the ball's instance still alive.
 */
#include "game/player/XorbPieces.h"

#include "core/Random.h"
#include "game/objects/EntityNames.h"
#include "game/player/Player.h"
#include "game/player/PlayerHost.h"
#include "physics/PhysicsContact.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsWorld.h"
#include "render/Entity.h"
#include "render/VBuffer.h"
#include "render/VideoCard.h"
#include "render/model/Object.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr float HALF_PI = 1.5707964f;
// A flying piece passes through the balls (their mask shares this bit).
constexpr uint32_t PIECE_COLLISION_MASK = 1;
constexpr float PIECE_MASS = 10.0f;
// The hit that knocks a piece off, and the blasts.
constexpr float IMPACT_SPIN = 20.0f;
constexpr float BLAST_PUSH = 10.0f, BLAST_PUSH_RANGE = 5.0f, BLAST_SPIN = 10.0f;
// Far beyond both upper bounds: 800 / 25 = 32 is cut to a radius of 0.75, and 800 / 100 = 8 to a
// depth of 0.25.
constexpr float BREAK_UP_DENT = 800.0f;
// A dent's reach and depth follow the hit's strength within these bounds.
constexpr float DENT_RADIUS_PER_STRENGTH = 1.0f / 25.0f, DENT_RADIUS_MIN = 0.5f, DENT_RADIUS_MAX = 0.75f;
// A strength of 15 gives a radius of 0.6 and a depth of 0.15; a strength of 5 falls below both
// minimums and gives 0.5 and 0.1.
constexpr float DENT_DEPTH_PER_STRENGTH = 1.0f / 100.0f, DENT_DEPTH_MIN = 0.1f, DENT_DEPTH_MAX = 0.25f;
// The wobble: a ripple step every fifth count, a hop every 32 steps.
constexpr int WOBBLE_COUNTS = 4;
// The low five bits are all set at phases 31, 63, 95 and so on.
constexpr int WOBBLE_HOP_MASK = 31;
constexpr float WOBBLE_HOP = 4.0f;
constexpr float WOBBLE_DEPTH = 0.25f, WOBBLE_WAVE = 0.25f;
// Piece names: a four-letter prefix and two digits.
constexpr int PIECE_PREFIX = 4;
constexpr int LAST_PIECE_NUMBER = 99;
// The least volume the box's three unit edges span for them to be a frame.
constexpr float MIN_AXES_VOLUME = 1e-3f;

OBJECT* MeshOf(const INSTANCE* instance, int node)
{
    ENTITY* entity = NodeEntity(instance, node);
    return entity && entity->type == ENTITY_OBJECT ? static_cast<OBJECT*>(entity) : nullptr;
}

// Null when the card is absent, the mesh has no slot on it, or the buffer is empty or holds no
// positions. LOCKED_VERTICES accepts that null, so callers can loop over the cards without checks.
VERTEX_BUFFER* CardBuffer(int card, const OBJECT* mesh)
{
    VIDEO_CARD* on = VideoCards[card];
    if (!on || !mesh || mesh->vertexBufferSlot < 0 || mesh->vertexBufferSlot >= on->VBufferArray.count) return nullptr;
    VERTEX_BUFFER* buffer = on->VBufferArray[mesh->vertexBufferSlot];
    return buffer && buffer->GetCapacity() > 0 && buffer->positionOffset >= 0 ? buffer : nullptr;
}

// A card's buffer locked for the scope.
class LOCKED_VERTICES {
public:
    explicit LOCKED_VERTICES(VERTEX_BUFFER* buffer) : buffer(buffer)
    {
        uint8_t* data = nullptr;
        if (buffer) buffer->Lock(&data, nullptr);
    }
    ~LOCKED_VERTICES()
    {
        if (buffer) buffer->Unlock();
    }
    LOCKED_VERTICES(const LOCKED_VERTICES&) = delete;
    LOCKED_VERTICES& operator=(const LOCKED_VERTICES&) = delete;
    // Zero for a null buffer, which keeps loops from reaching GetPosition or Normal, as those use
    // the buffer unchecked.
    int Count() const { return buffer ? buffer->GetCapacity() : 0; }
    // Without stored normals the result is zero, so a dent or ripple along it moves nothing.
    VECTOR Normal(int i) const { return buffer->normalOffset >= 0 ? buffer->GetNormal(i) : VECTOR(0, 0, 0); }
    VERTEX_BUFFER* buffer;
};

// Each call draws anew, so a burst piece's push and its dent differ in strength: 10 to 15 for a
// Unit between 0 and 1.
float BlastPush() { return BLAST_PUSH + BLAST_PUSH_RANGE * RandomGenerator.Unit(); }

// The node's world matrix, or the identity for a node the instance lacks.
MATRIX WorldOf(const INSTANCE* instance, int node)
{
    if (instance && node >= 0 && node < instance->nodes.count) return instance->GetWorldMatrix(node);
    MATRIX identity;
    identity.Identity();
    return identity;
}

// The rest pose's axes from the edge directions the entity's box stores.
// A box without three independent edges (a model that stores no corners,
// or a flat one) has no frame of its own: the model's x, y and z serve.
MATRIX RestAxes(const ENTITY* entity)
{
    VECTOR edge[3] = {VECTOR(1, 0, 0), VECTOR(0, 1, 0), VECTOR(0, 0, 1)};
    if (entity) {
        const VECTOR* stored = entity->bounds.axes;
        // The triple product is 1 or -1 for three perpendicular unit edges and 0 when they are
        // missing or lie in one plane.
        float volume = stored[0].Cross(stored[1]).Dot(stored[2]);
        if (std::fabs(volume) > MIN_AXES_VOLUME)
            for (int i = 0; i < 3; ++i) edge[i] = stored[i];
    }
    MATRIX axes;
    axes.Identity();
    // Swapping the first and third edges and negating all three cancel out in handedness, so a
    // right-handed box gives a pure turn and the piece is not mirrored.
    axes.SetAxisX(edge[2] * -1.0f);
    axes.SetAxisY(edge[1] * -1.0f);
    axes.SetAxisZ(edge[0] * -1.0f);
    return axes;
}

} // namespace

// ---- one piece -----------------------------------------------------------------

XORB_PIECE::~XORB_PIECE()
{
    // The body is looked up by the instance's address, so it has to leave the world before the
    // instance is destroyed.
    PhysicsWorld.RemoveObject(PhysicsWorld.FindObject(&instance));
}

ENTITY* XORB_PIECE::Entity() const { return NodeEntity(parent, node); }

void XORB_PIECE::Init(INSTANCE* newParent, int newNode)
{
    parent = newParent;
    node = newNode;
    attached = 1;
    parent->ShowNode(node);
    MATRIX root = WorldOf(parent, 0), world = WorldOf(parent, node);
    // The piece's place relative to the root. Multiplying it by the root's current matrix gives
    // the piece's world matrix again, wherever the ball has rolled.
    onRoot = world * root.GetInverse();
    VECTOR origin(0, 0, 0, 1);
    root.Transform(origin, origin);
    // Normals in the sub-mesh's own space: out of the ball's centre, with the
    // ball's own turn taken back out.
    MATRIX unturn = root;
    // With the translation cleared, the inverse acts on directions alone.
    unturn.m[12] = unturn.m[13] = unturn.m[14] = 0;
    unturn.Inverse();

    centre = VECTOR(0, 0, 0, 1);
    OBJECT* mesh = MeshOf(parent, node);
    int counted = 0; // the vertices of the first card that has the mesh
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) {
        LOCKED_VERTICES v(CardBuffer(card, mesh));
        for (int i = 0; i < v.Count(); ++i) {
            VECTOR p = v.buffer->GetPosition(i);
            // Each card holds its own copy of the mesh, so only the first one with vertices is
            // summed; the normals below are written on every card.
            if (counted == 0) centre += p;
            VECTOR out = p;
            world.Transform(out, out);
            out = out - origin;
            unturn.Transform(out, out);
            if (v.buffer->normalOffset >= 0) v.buffer->SetNormal(i, out.GetNormalised());
        }
        if (v.Count() > 0 && counted == 0) counted = v.Count();
    }
    if (counted > 0) centre = centre / float(counted);
    centre.w = 1;

    ENTITY* entity = Entity();
    instance.Clear();
    // Without an entity the instance keeps no nodes, and Detach, Draw and ProcessImpacts pass over
    // such a piece.
    if (entity) instance.AddLOD(parent->nodes[node]->entity, 0);
    if (instance.nodes.count > 0) {
        instance.SetPos(VECTOR(0, 0, 0), 0);
        instance.SetRot(VECTOR(0, 0, 0), 0);
    }
    // The rest pose lies along the sub-mesh's own box, whatever its turn on
    // the ball: its third, second and first edge directions, reversed.
    MATRIX axes = RestAxes(entity);
    axes.m[12] = centre.x;
    axes.m[13] = centre.y;
    axes.m[14] = centre.z;
    // Maps the centre to the origin, so once the vertices are transformed by it the instance's
    // translation is the piece's centre, as WorldCentre relies on.
    rest = axes.GetInverse();
    savedFlags = entity ? entity->flags : 0;
    savedCollision = entity ? entity->collisionType : COLLISION_NONE;
}

VECTOR XORB_PIECE::WorldCentre() const
{
    VECTOR p = centre;
    if (attached || instance.nodes.count == 0) {
        MATRIX toWorld = onRoot * WorldOf(parent, 0);
        toWorld.Transform(p, p);
    } else {
        instance.GetWorldMatrix(0).GetTranslation(p);
    }
    p.w = 1;
    return p;
}

void XORB_PIECE::Detach(PLAYER* player, const VECTOR& point, float push, float spin, bool follow)
{
    ENTITY* entity = Entity();
    if (!entity || instance.nodes.count == 0) return;
    bool wasAttached = attached != 0;
    // Only the change from attached to detached transforms the vertices. A second call on a flying
    // piece skips this and just gives it new velocities; transforming again would leave Reattach
    // unable to undo it.
    if (attached) {
        attached = 0;
        parent->HideNode(node);
        entity->Transform(rest);
        // The leading inverse cancels the transform just applied to the vertices, so the piece
        // starts exactly where it sat on the ball.
        instance.SetMatrix(rest.GetInverse() * onRoot * WorldOf(parent, 0), 0);
    }
    entity->flags &= ~ENTITY_STATIC;
    entity->collisionType = COLLISION_BOX;
    physics = PhysicsWorld.AddInstance(&instance);
    if (physics && physics->bodies.count > 0) {
        physics->collisionMask = PIECE_COLLISION_MASK;
        VECTOR from;
        if (player) from = player->BallPosition();
        else WorldOf(parent, 0).GetTranslation(from);
        float speed = player ? player->LinearVelocity().Length() : 0.0f;
        VECTOR away = point - from;
        // The direction is outwards from the ball's centre through the point, not the ball's own
        // course: a ball moving at 6 with a push of 12 sends the piece off at 18.
        away = away.GetNormalised() * (speed + push);
        physics->SetLinearVelocity(away, 0);
        // Each axis gets its own share between minus and plus half of spin, so 20 gives -10 to 10
        // for a Unit between 0 and 1.
        VECTOR turn((RandomGenerator.Unit() - 0.5f) * spin, (RandomGenerator.Unit() - 0.5f) * spin,
                    (RandomGenerator.Unit() - 0.5f) * spin);
        physics->SetAngularVelocity(turn, 0);
        physics->SetMass(PIECE_MASS, 0);
    }
    if (!player) return;
    // A spark that follows is placed in the root's space and handed the ball's instance; otherwise
    // it gets a world position and no instance.
    if (wasAttached && follow) {
        VECTOR onBall = centre;
        onRoot.Transform(onBall, onBall);
        player->Host()->PieceSpark(onBall, parent);
    } else {
        player->Host()->PieceSpark(WorldCentre(), nullptr);
    }
}

void XORB_PIECE::Reattach()
{
    ENTITY* entity = Entity();
    // Undoes the vertex transform only if Detach made it, so calling this on an attached piece
    // leaves its shape alone.
    if (!attached) {
        attached = 1;
        if (parent && node < parent->nodes.count) parent->ShowNode(node);
        if (entity) entity->Transform(rest.GetInverse());
    }
    PhysicsWorld.RemoveObject(PhysicsWorld.FindObject(&instance));
    physics = nullptr;
    if (entity) {
        entity->flags = savedFlags;
        entity->collisionType = savedCollision;
    }
    instance.SetColour(0xFFFFFFFFu);
}

// ---- the ball's pieces ---------------------------------------------------------

XORB_PIECES::XORB_PIECES() = default;

void XORB_PIECES::Build(INSTANCE* newBall)
{
    Clear();
    ball = newBall;
    if (!ball || ball->nodes.count == 0) return;
    // Init reads world matrices of the root and the pieces, so they are brought up to date first.
    ball->UpdateMatrices();
    if (ball->nodes.count <= 1) return;
    char first[17];
    EntityName(NodeEntity(ball, 1), first);
    // Node 1 supplies the prefix: with "ABCD07" there, the search runs through "ABCD01", "ABCD02"
    // and so on.
    char prefix[PIECE_PREFIX + 1] = {};
    std::snprintf(prefix, sizeof prefix, "%.*s", PIECE_PREFIX, first);
    for (int n = 1; n <= LAST_PIECE_NUMBER; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, "%s%02d", prefix, n);
        int node = ball->FindNode(name);
        // The numbers must run without a gap, as pieces after a missing one are not found.
        if (node < 0) break;
        pieces.Add(new XORB_PIECE)->Init(ball, node);
    }
    OBJECT* mesh = MeshOf(ball, 0);
    LOCKED_VERTICES v(CardBuffer(0, mesh));
    savedPositions.resize(size_t(v.Count()));
    for (int i = 0; i < v.Count(); ++i) savedPositions[size_t(i)] = v.buffer->GetPosition(i);
}

void XORB_PIECES::Clear()
{
    if (ball) {
        // Must come before the pieces are deleted and the ball is forgotten: the shared entities
        // return to their place on the ball, and RestoreMainMesh still needs both ball and
        // savedPositions.
        for (int i = 0; i < pieces.count; ++i) pieces[i]->Reattach();
        RestoreMainMesh();
    }
    savedPositions.clear();
    pieces.DeleteRange(0, pieces.count);
    // Queued impacts hold plain pointers to the pieces just removed.
    impacts.clear();
    wobbleStep = wobblePhase = vertexCount = 0;
    ball = nullptr;
}

void XORB_PIECES::Free()
{
    Clear();
    pieces.Clear();
    // clear() keeps a vector's capacity; swapping with an empty temporary gives the memory back.
    std::vector<VECTOR>().swap(savedPositions);
    std::vector<PIECE_IMPACT>().swap(impacts);
}

void XORB_PIECES::RestoreMainMesh()
{
    if (savedPositions.empty()) return;
    OBJECT* mesh = MeshOf(ball, 0);
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) {
        LOCKED_VERTICES v(CardBuffer(card, mesh));
        // The positions were saved from card 0, so another card's buffer is written only as far as
        // both reach.
        int n = std::min(v.Count(), int(savedPositions.size()));
        for (int i = 0; i < n; ++i) v.buffer->SetPosition(i, savedPositions[size_t(i)]);
    }
}

void XORB_PIECES::ReattachAll()
{
    for (int i = 0; i < pieces.count; ++i) pieces[i]->Reattach();
    RestoreMainMesh();
}

// Also false for a ball without pieces, the same answer as when all are off.
bool XORB_PIECES::AnyAttached() const
{
    for (int i = 0; i < pieces.count; ++i)
        if (pieces[i]->attached) return true;
    return false;
}

// Only records the hit, because Detach adds a body to the physics world.
void XORB_PIECES::QueueImpact(PLAYER* player, const PHYSICS_CONTACT* contact)
{
    if (!contact) return;
    XORB_PIECE* nearest = nullptr;
    float best = FLT_MAX;
    for (int i = 0; i < pieces.count; ++i) {
        float d = (pieces[i]->WorldCentre() - contact->point).LengthSquared();
        if (d < best) {
            best = d;
            nearest = pieces[i];
        }
    }
    // Detached pieces compete for nearest too: if one of them is closest, the hit is dropped
    // rather than passed to the next piece.
    if (nearest && nearest->attached) impacts.push_back({nearest, player, contact->point, contact->normalVelocity});
}

void XORB_PIECES::ProcessImpacts(float dt)
{
    (void)dt;
    if (!impacts.empty()) {
        // Copied before the erase, which would leave a reference to the front pointing at another
        // hit or at nothing.
        PIECE_IMPACT hit = impacts.front();
        impacts.erase(impacts.begin());
        hit.piece->Detach(hit.player, hit.point, 0.0f, IMPACT_SPIN, false);
        // Detach leaves a piece attached when it has no entity or instance, and then the ball is
        // not dented either.
        if (!hit.piece->attached) Dent(hit.player, ball, 0, hit.piece->WorldCentre(), hit.velocity.Length());
    }
    for (int i = 0; i < pieces.count; ++i)
        if (!pieces[i]->attached && pieces[i]->instance.nodes.count > 0) pieces[i]->instance.PostUpdate();
}

void XORB_PIECES::Dent(PLAYER* player, INSTANCE* target, int node, const VECTOR& point, float strength)
{
    (void)player; // the dent is the same whoever caused it
    OBJECT* mesh = MeshOf(target, node);
    if (!mesh) return;
    float radius = std::clamp(strength * DENT_RADIUS_PER_STRENGTH, DENT_RADIUS_MIN, DENT_RADIUS_MAX);
    float depth = std::clamp(strength * DENT_DEPTH_PER_STRENGTH, DENT_DEPTH_MIN, DENT_DEPTH_MAX);
    VECTOR local = point;
    local.w = 1;
    // Vertices are stored in the node's own space, so the world point is brought there; radius and
    // depth are measured there as well.
    WorldOf(target, node).GetInverse().Transform(local, local);
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) {
        LOCKED_VERTICES v(CardBuffer(card, mesh));
        for (int i = 0; i < v.Count(); ++i) {
            VECTOR p = v.buffer->GetPosition(i);
            float d = (p - local).Length();
            if (d >= radius) continue;
            // The cosine gives full depth at the point and none at the rim: with radius 0.6 and
            // depth 0.15, a vertex 0.3 away sinks about 0.106. It works on current positions, so
            // dents add up.
            p -= v.Normal(i) * (depth * std::cos(d / radius * HALF_PI));
            v.buffer->SetPosition(i, p);
        }
    }
}

void XORB_PIECES::SetState(PLAYER* player, int mode)
{
    switch (mode) {
    case PIECES_BURST:
        for (int i = 0; i < pieces.count; ++i) {
            XORB_PIECE& piece = *pieces[i];
            // Pieces already knocked off by hits stay unmarked, so mending does not bring them
            // back.
            if (!piece.attached) continue;
            piece.detachedByEffect = 1;
            VECTOR p = piece.WorldCentre();
            piece.Detach(player, p, BlastPush(), BLAST_SPIN, true);
            Dent(player, ball, 0, p, BlastPush());
        }
        wobbleStep = wobblePhase = 0;
        vertexCount = int(savedPositions.size());
        break;
    case PIECES_MEND:
        for (int i = 0; i < pieces.count; ++i) {
            if (!pieces[i]->detachedByEffect) continue;
            pieces[i]->Reattach();
            pieces[i]->detachedByEffect = 0;
        }
        // Resets the whole main mesh, so dents from ordinary hits vanish too, even under pieces
        // that remain off.
        RestoreMainMesh();
        break;
    case PIECES_WOBBLE:
        for (int i = 0; i < pieces.count; ++i) {
            // Counts once per piece, not per call, so the ripple's pace depends on the number of
            // pieces: ten pieces give two ripples a call.
            if (++wobbleStep <= WOBBLE_COUNTS) continue;
            wobbleStep = 0;
            if ((wobblePhase & WOBBLE_HOP_MASK) == WOBBLE_HOP_MASK && player && player->physics)
                player->physics->AddLinearVelocity(VECTOR(0, WOBBLE_HOP, 0), 0);
            ++wobblePhase;
            Ripple();
        }
        break;
    default: break;
    }
}

void XORB_PIECES::Ripple()
{
    OBJECT* mesh = MeshOf(ball, 0);
    for (int card = 0; card < MAX_VIDEO_CARDS; ++card) {
        LOCKED_VERTICES v(CardBuffer(card, mesh));
        int n = std::min(v.Count(), int(savedPositions.size()));
        // The start moves on one vertex with each ripple, which makes the wave travel. While
        // vertexCount is 0, j stays 0 and every vertex sinks by the same 0.25.
        int j = wobblePhase < vertexCount ? wobblePhase : 0;
        for (int k = 0; k < n; ++k) {
            float sink = WOBBLE_DEPTH * std::cos(float(j) * WOBBLE_WAVE * HALF_PI);
            // Measured from the saved positions, so ripples do not pile up, but each one wipes out
            // the dents made before it.
            v.buffer->SetPosition(k, savedPositions[size_t(k)] - v.Normal(k) * sink);
            if (++j > vertexCount) j = 0;
        }
    }
}

void XORB_PIECES::Explode(PLAYER* player)
{
    for (int i = 0; i < pieces.count; ++i) {
        XORB_PIECE& piece = *pieces[i];
        VECTOR p = piece.WorldCentre();
        piece.Detach(player, p, BlastPush(), BLAST_SPIN, true);
        // Dented twice for depth: one dent stops at 0.25, and the second starts from the vertices
        // the first has moved.
        Dent(player, ball, 0, p, BREAK_UP_DENT);
        Dent(player, ball, 0, p, BREAK_UP_DENT);
    }
}

void XORB_PIECES::Draw()
{
    // Attached pieces are skipped because they show as nodes of the ball itself.
    for (int i = 0; i < pieces.count; ++i)
        if (!pieces[i]->attached && pieces[i]->instance.nodes.count > 0) pieces[i]->instance.Draw();
}
