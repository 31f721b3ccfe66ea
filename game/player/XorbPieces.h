#pragma once
// The XOrb's shell comes apart. Its numbered sub-meshes (the first four
// letters of node 1's name and 01, 02, ... without gaps) become pieces that
// break off as free bodies and are put back; hard hits dent the ball's main
// mesh (node 0) by moving its vertices in along their normals, the burst of
// a blast sheds the pieces for a while and the wobble ripples the shell, and
// the break-up blows everything off. Every player owns one, and so does
// every screen that shows a ball.
#include "core/Containers.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/Instance.h"

#include <cstdint>
#include <vector>

class ENTITY;
class PHYSICS_OBJECT;
class PLAYER;
struct PHYSICS_CONTACT;

// XORB_PIECES::SetState modes.
constexpr int PIECES_BURST = 0;  // every attached piece blown off, the ball dented under each
constexpr int PIECES_MEND = 1;   // the burst's pieces back, the shell smooth again
constexpr int PIECES_WOBBLE = 2; // one frame of the shell's ripple

// One detachable sub-mesh of the ball.
class XORB_PIECE {
public:
    XORB_PIECE() = default;
    // Its physics object leaves the world with it.
    ~XORB_PIECE();
    XORB_PIECE(const XORB_PIECE&) = delete;
    XORB_PIECE& operator=(const XORB_PIECE&) = delete;

    // Shows the node; its normals point straight out of the ball's centre
    // so that the shell lights as one sphere; the centre and rest pose.
    void Init(INSTANCE* parent, int node);
    // Off the ball (when still on it) as a box body flying from the ball
    // towards point at the ball's speed plus push, spinning up to spin;
    // a spark where it left, riding on the ball when follow is set.
    void Detach(PLAYER* player, const VECTOR& point, float push, float spin, bool follow);
    // Back on the ball with the entity as it was.
    void Reattach();
    // Where its centre is now: on the ball while attached, on its own body
    // once off.
    VECTOR WorldCentre() const;
    // The sub-mesh's entity; null when the node or the entity is gone.
    ENTITY* Entity() const;

    uint8_t attached = 0;
    uint8_t detachedByEffect = 0;
    INSTANCE* parent = nullptr;
    int32_t node = -1;
    INSTANCE instance; // the sub-mesh while it flies
    VECTOR centre{0, 0, 0, 1};
    // Moves the sub-mesh's geometry so that its centre is at the origin.
    MATRIX rest;
    // The node's place on the ball's root node (identity for sub-meshes
    // that sit on the root as they are).
    MATRIX onRoot;
    PHYSICS_OBJECT* physics = nullptr;
    uint32_t savedFlags = 0;
    int32_t savedCollision = 0;
};

// A hard hit waiting for the next frame's update.
struct PIECE_IMPACT {
    XORB_PIECE* piece;
    PLAYER* player;
    VECTOR point;
    VECTOR velocity; // the contact's normal relative velocity
};

class XORB_PIECES {
public:
    XORB_PIECES();
    ~XORB_PIECES() { Free(); }
    XORB_PIECES(const XORB_PIECES&) = delete;
    XORB_PIECES& operator=(const XORB_PIECES&) = delete;

    // The pieces of ball's numbered sub-meshes and the main mesh's rest
    // positions; a ball of one node has neither. Pieces of an earlier
    // ball are cleared first.
    void Build(INSTANCE* ball);
    // Every piece back on the ball (the shared model stays as it was
    // loaded), the main mesh smooth, then the pieces and the queue gone.
    void Clear();
    void Free();
    // Every piece back, every dent smoothed out.
    void ReattachAll();
    // The piece nearest the contact, when it is still on the ball, comes
    // off with the next frame's update.
    void QueueImpact(PLAYER* player, const PHYSICS_CONTACT* contact);
    // One queued hit a frame: its piece off and the ball dented where it
    // was, as hard as the hit; then the flying pieces' shadows.
    void ProcessImpacts(float dt);
    void SetState(PLAYER* player, int mode);
    // The break-up: every piece off, two deep dents under each.
    void Explode(PLAYER* player);
    // The node's mesh pushed in around point (world space), wider and
    // deeper with strength, on every video card; player is the ball's owner.
    void Dent(PLAYER* player, INSTANCE* target, int node, const VECTOR& point, float strength);
    // The pieces that fly.
    void Draw();
    bool AnyAttached() const;

    int32_t wobbleStep = 0;
    int32_t wobblePhase = 0;
    int32_t vertexCount = 0;
    INSTANCE* ball = nullptr;
    ARRAY<XORB_PIECE*> pieces;
    std::vector<VECTOR> savedPositions;
    std::vector<PIECE_IMPACT> impacts;

private:
    // The main mesh back to its saved positions on every card.
    void RestoreMainMesh();
    // The main mesh rewritten from its saved positions, rippled from the
    // wobble phase on.
    void Ripple();
};
