/*
 * Turns keyframe tracks into node transforms. Tracks are read from a bank block; PRS::Advance or
 * SetTime then passes a time through Evaluate and ApplyAnimation to the tracks of the node's
 * animation entity, and a changed transform marks the node dirty so that its world matrix is
 * recomputed. During a fade two animations are sampled and mixed. One key cursor, -1 at the start
 * of a pass, goes from node to node, so a search begins near the key found last.
 */
#include "render/Keyframe.h"

#include "core/Random.h"
#include "render/Entity.h"
#include "render/Instance.h"
#include "render/effects/Emitter.h"

#include <algorithm>
#include <cstring>

namespace {

// Offsets inside a 36-byte track record.
constexpr uint32_t TRACK_CHANNEL = 0, TRACK_VALUE = 4, TRACK_PRE = 16, TRACK_POST = 20, TRACK_KEY_COUNT = 28,
                   TRACK_KEYS = 32;

// A zero-length span (every key at one time) cannot be wrapped: such a track
// holds its last value.
bool HasSpan(const KEYFRAME_TRACK& track)
{
    return track.keyCount >= 2 && track.LastTime() > track.keys[0].time;
}

// Times before the first key under the wrapping modes: the same period
// counted backwards from 0.
float WrapBefore(float x, float span, int32_t mode)
{
    // With a span of 10 and x = -3, ping-pong goes through 17 and folds back to 3, while looping
    // gives 7. The tests for b < 0 cover a remainder that keeps the sign of x.
    if (mode == KEY_PING_PONG) {
        float b = FMod(x, 2 * span);
        if (b < 0) b += 2 * span;
        return b >= span ? 2 * span - b : b;
    }
    float b = FMod(x, span);
    return b < 0 ? b + span : b;
}

float Ratio(float numerator, float denominator)
{
    return denominator > 0 ? numerator / denominator : 0.0f;
}

} // namespace

// ---- KEYFRAME_TRACK -----------------------------------------------------------

KEYFRAME_TRACK::KEYFRAME_TRACK(const BANK_BLOCK& block, uint32_t offset)
{
    block.Check(offset, 1, RECORD_SIZE, "keyframe track");
    channel = block.I32(offset + TRACK_CHANNEL);
    value = block.U32(offset + TRACK_VALUE);
    preMode = block.I32(offset + TRACK_PRE);
    postMode = block.I32(offset + TRACK_POST);
    int32_t count = block.I32(offset + TRACK_KEY_COUNT);
    if (count < 0) FatalError("Invalid bank data: %s", "keyframe key count");
    if (count == 0) return;
    uint32_t keysAt = block.U32(offset + TRACK_KEYS);
    bool matrix = channel == CHANNEL_MATRIX;
    const uint8_t* source = block.At(keysAt, uint32_t(count), matrix ? MATRIX_KEY_SIZE : SCALAR_KEY_SIZE, "keyframe keys");

    keys = static_cast<KEYFRAME_KEY*>(Calloc(size_t(count), sizeof(KEYFRAME_KEY)));
    keyCount = count;
    for (int i = 0; i < count; ++i) {
        if (matrix) {
            // A matrix key is copied whole, so the start of KEYFRAME_KEY must keep the bank's
            // layout. The scalar key is copied field by field, from offsets 0, 4, 8 and 12.
            std::memcpy(&keys[i], source + size_t(i) * MATRIX_KEY_SIZE, MATRIX_KEY_SIZE);
        } else {
            const uint8_t* key = source + size_t(i) * SCALAR_KEY_SIZE;
            std::memcpy(&keys[i].time, key, 4);
            std::memcpy(&keys[i].scalar.value, key + 4, 4);
            std::memcpy(&keys[i].scalar.kind, key + 8, 4);
            std::memcpy(keys[i].scalar.parameters, key + 12, 12);
        }
    }
}

KEYFRAME_TRACK::KEYFRAME_TRACK(const KEYFRAME_TRACK& other)
    : channel(other.channel), value(other.value), preMode(other.preMode), postMode(other.postMode)
{
    if (other.keyCount <= 0) return;
    keys = static_cast<KEYFRAME_KEY*>(Calloc(size_t(other.keyCount), sizeof(KEYFRAME_KEY)));
    std::memcpy(keys, other.keys, size_t(other.keyCount) * sizeof(KEYFRAME_KEY));
    keyCount = other.keyCount;
}

float KEYFRAME_TRACK::Evaluate(float x, int& cursor) const
{
    int n = keyCount;
    if (n <= 0) return 0.0f;
    if (n == 1) return keys[0].scalar.value;

    float first = keys[0].time, last = keys[n - 1].time;
    float b = x;
    if (x >= last) {
        if (postMode == KEY_HOLD || !HasSpan(*this)) return keys[n - 1].scalar.value;
        // Wrapping counts from time 0, not from the first key. With last = 10, x = 13 gives 7 in
        // ping-pong and 3 in a loop; x = 10 stays on the last key in ping-pong but loops back to
        // 0.
        if (postMode == KEY_PING_PONG) {
            b = FMod(x, 2 * last);
            if (b >= last) b = 2 * last - b;
        } else {
            b = FMod(x, last);
        }
    } else if (x < first) {
        if (preMode == KEY_HOLD || !HasSpan(*this)) return keys[0].scalar.value;
        b = WrapBefore(x, last, preMode);
    }
    // A wrapped time can land before a first key later than 0.
    if (b < first) return keys[0].scalar.value;

    // The cursor is shared by tracks of different lengths: it is brought
    // into this track's keys before it is walked.
    int q = cursor;
    if (q == -1) {
        q = 0;
        while (q < n - 2 && b > keys[q + 1].time) ++q;
    } else {
        q = std::clamp(q, 0, n - 1);
        while (q > 0 && keys[q].time > b) --q;
        while (q < n - 2 && keys[q + 1].time < b) ++q;
        // A time equal to the last key's can leave q on that key, but a segment also needs key q +
        // 1, so q goes back to n - 2.
        q = std::min(q, n - 2);
    }
    cursor = q;
    return Interpolate(q, b);
}

float KEYFRAME_TRACK::Interpolate(int i, float b) const
{
    int n = keyCount, j = i + 1;
    const KEYFRAME_KEY& ki = keys[i];
    const KEYFRAME_KEY& kj = keys[j];
    float vi = ki.scalar.value, vj = kj.scalar.value;
    float ti = ki.time, tj = kj.time;
    float u = Ratio(b - ti, tj - ti);

    // The kind of the end key shapes the segment; the start key's kind matters just for its
    // tangent in the cubic case below.
    switch (kj.scalar.kind) {
    case KEY_BEZIER: {
        float outI = ki.scalar.parameters[1], inJ = kj.scalar.parameters[0];
        float w = 1 - u;
        return w * w * w * vi + 3 * w * w * u * outI + 3 * w * u * u * inJ + u * u * u * vj;
    }
    case KEY_LINEAR: return vi + u * (vj - vi);
    case KEY_STEP: return vi;
    default: break;
    }

    // Cubic Hermite weights: h1 and h2 for the two values, h3 and h4 for the two tangents. At u =
    // 0.5 they are 0.5, 0.5, 0.125 and -0.125. A key that is not KEY_TCB leaves its tangent at 0,
    // so the curve is flat there.
    float u2 = u * u, u3 = u2 * u;
    float h2 = 3 * u2 - 2 * u3;
    float h1 = 1 - h2;
    float h3 = u + u3 - 2 * u2;
    float h4 = u3 - u2;

    float F = 0, G = 0, H = 0, I = 0;
    if (ki.scalar.kind == KEY_TCB) {
        float t = ki.scalar.parameters[0], c = ki.scalar.parameters[1], bias = ki.scalar.parameters[2];
        F = t * (1 + c) * (1 + bias);
        G = t * (1 - c) * (1 - bias);
    }
    if (kj.scalar.kind == KEY_TCB) {
        float t = kj.scalar.parameters[0], c = kj.scalar.parameters[1], bias = kj.scalar.parameters[2];
        H = t * (1 + c) * (1 - bias);
        I = t * (1 - c) * (1 + bias);
    }
    float D = vj - vi;

    // The first key has no neighbour before it, so its tangent uses this segment alone. Otherwise,
    // with values 0, 10, 20 at times 0, 1, 2, i = 1 and F = G = 1, out is (10 + 10) * 1 / 2 = 10,
    // the slope of the straight line.
    float out = i == 0 ? (F + G) / 2 * D
                       : (F * (vi - keys[i - 1].scalar.value) + G * D) * Ratio(tj - ti, tj - keys[i - 1].time);
    int k = std::min(i + 2, n - 1);
    float in = (H * (keys[k].scalar.value - vj) + I * D) * Ratio(tj - ti, keys[k].time - ti);
    // On the last segment no key follows kj, so the tangent falls back to this segment's own
    // difference.
    if (k == j) in = I * D;
    return h1 * vi + h2 * vj + h3 * out + h4 * in;
}

int KEYFRAME_TRACK::MatrixKeyAt(float x, int& cursor) const
{
    int n = keyCount;
    if (n <= 0) return -1;
    float first = keys[0].time, last = keys[n - 1].time;
    if (x >= last && postMode == KEY_HOLD) return n - 1;
    if (x < first && preMode == KEY_HOLD) return 0;
    if (last <= 0) return n - 1;
    // Only a cursor of -1 makes the time choose a key; later nodes of the same pass reuse that
    // key, clamped to their own count. With keys at 0, 1, 2 and 3, x = 4.2 wraps to 1.2 and picks
    // key 1. Matrix keys are not interpolated.
    if (cursor == -1) {
        float b = FMod(x, last) - first;
        int q = 0;
        while (q < n - 1 && keys[q + 1].time < b) ++q;
        cursor = q;
    }
    cursor = std::clamp(cursor, 0, n - 1);
    return cursor;
}

void KEYFRAME_TRACK::GetMatrix(int key, MATRIX& out) const
{
    const float* rows = keys[key].matrix;
    out.Identity();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column) out.m[row * 4 + column] = rows[row * 3 + column];
}

// ---- Applying an entity's tracks ---------------------------------------------

namespace {

ENTITY* AnimationEntity(int index)
{
    if (index < 0 || index >= EntityArray.count) return nullptr;
    return EntityArray[index];
}

// Position, rotation and scale of a transform of either kind.
void ReadPRS(const TRANSFORM& t, VECTOR& position, VECTOR& rotation, VECTOR& scale)
{
    if (t.kind == TRANSFORM::KIND_VECTORS) {
        t.vectors.Get(position, rotation, scale);
        return;
    }
    position = VECTOR();
    rotation = VECTOR();
    scale = VECTOR(1, 1, 1);
    t.matrix.Decompose(scale, rotation, position);
}

} // namespace

bool ApplyAnimation(int entity, float x, TRANSFORM& t, int& cursor, PRS* node)
{
    ENTITY* e = AnimationEntity(entity);
    if (!e || e->trackCount <= 0 || !e->tracks) return false;

    if (e->trackCount == 1 && e->tracks[0].channel == CHANNEL_MATRIX) {
        const KEYFRAME_TRACK& track = e->tracks[0];
        int key = track.MatrixKeyAt(x, cursor);
        if (key < 0) return false;
        MATRIX m;
        track.GetMatrix(key, m);
        t.SetMatrix(m);
        return true;
    }

    VECTOR position, rotation, scale;
    ReadPRS(t, position, rotation, scale);
    // The order here is the channel numbering: 0 to 2 position, 3 to 5 rotation, 6 to 8 scale. A
    // channel without a track keeps the value read from t.
    float* channels[9] = {&position.x, &position.y, &position.z, &rotation.x, &rotation.y,
                          &rotation.z, &scale.x,    &scale.y,    &scale.z};
    bool changed = false;
    for (int i = 0; i < e->trackCount; ++i) {
        const KEYFRAME_TRACK& track = e->tracks[i];
        if (track.keyCount <= 0) continue;
        // Channels 10 and 11 drive emitter parameters and never count as a
        // change; a matrix track among others is ignored.
        if (track.channel == CHANNEL_EMITTER_FLOAT || track.channel == CHANNEL_SPAWN_RATE) {
            if (node) ApplyEmitterChannel(node, track.channel, track.Evaluate(x, cursor));
            continue;
        }
        if (track.channel < 0 || track.channel >= CHANNEL_MATRIX) continue;
        float v = track.Evaluate(x, cursor);
        // An equal value does not count as a change, which spares the caller from marking a
        // resting node dirty.
        if (*channels[track.channel] == v) continue;
        *channels[track.channel] = v;
        changed = true;
    }
    if (t.kind == TRANSFORM::KIND_VECTORS) t.vectors.Set(position, rotation, scale);
    else t.matrix.ComposeZXY(rotation, scale, position);
    return changed;
}

// ---- Node animation -----------------------------------------------------------

void PRS::SetAnimation(int animationRoot, float duration)
{
    ENTITY* own = AnimationEntity(entity);
    int animation = -1;
    if (animationRoot == -1) {
        animation = own ? entity : -1;
    } else if (own) {
        if (ENTITY* root = AnimationEntity(animationRoot)) animation = root->FindChild(own->name);
    }
    blendDuration = duration;
    if (duration == 0) {
        time = 0;
        currentAnimation = animation;
        if (ENTITY* e = AnimationEntity(animation)) {
            // Starts from the animation entity's own transform, so channels it has no track for do
            // not keep values from the previous animation.
            transform.Copy(e->transform);
            flags |= PRS_DIRTY;
        }
    } else {
        // The current animation and its time are left alone: it keeps playing under the fade while
        // blendTime serves as the target's clock, starting at 0.
        blendTime = 0;
        targetAnimation = animation;
    }
}

void PRS::Evaluate(float x, float blend, float y, int& cursor)
{
    float f = Clamp(blend, 0.0f, 1.0f);
    ENTITY* current = AnimationEntity(currentAnimation);
    ENTITY* target = AnimationEntity(targetAnimation);
    if (f == 0 || !target) {
        if (ApplyAnimation(currentAnimation, x, transform, cursor, this)) flags |= PRS_DIRTY;
        return;
    }
    if (f >= 1 || !current) {
        transform.Copy(target->transform);
        if (ApplyAnimation(targetAnimation, y, transform, cursor, this)) flags |= PRS_DIRTY;
        return;
    }

    TRANSFORM from, to;
    // Both samples start from their entities' own transforms, not from the node's, so the mix of
    // one frame does not feed into the next.
    from.Copy(current->transform);
    to.Copy(target->transform);
    ApplyAnimation(currentAnimation, x, from, cursor);
    ApplyAnimation(targetAnimation, y, to, cursor);
    VECTOR p1, r1, s1, p2, r2, s2;
    ReadPRS(from, p1, r1, s1);
    ReadPRS(to, p2, r2, s2);
    transform.kind = TRANSFORM::KIND_VECTORS;
    // Position and scale mix linearly: scale 1 to 3 at f = 0.25 gives 1.5. Rotation adds a share
    // of the angle difference instead, and the result is stored as vectors even if the transform
    // was a matrix.
    transform.vectors.Set(p1 + (p2 - p1) * f, r1 + AngleDifferenceVector(r1, r2) * f, s1 + (s2 - s1) * f);
    flags |= PRS_DIRTY;
}

void PRS::SetTime(float x, int& cursor)
{
    time = x;
    // A blend of 0 makes Evaluate play the current animation alone, even while a fade is under
    // way; the fade's own times are not changed.
    Evaluate(x, 0, blendTime, cursor);
}

void PRS::Advance(float seconds, int& cursor, bool force)
{
    if (!force && !(flags & PRS_ANIMATING)) return;
    time += seconds;
    bool hidden = (flags & PRS_HIDDEN) != 0;
    if (blendDuration != 0) {
        blendTime += seconds;
        float f = blendTime / blendDuration;
        if (!hidden) Evaluate(time, f, blendTime, cursor);
        if (f >= 1) {
            if (!hidden) currentAnimation = targetAnimation;
            // The target has been playing on blendTime, so taking that over avoids a jump. With a
            // duration of 0.5 and steps of 0.2, the third step reaches 0.6, shows the target fully
            // and goes on from 0.6.
            time = blendTime;
            blendDuration = 0;
        }
        return;
    }
    if (hidden) return;
    Evaluate(time, 0, 0, cursor);
    // The emitter gets the world matrix as it stands; the transform evaluated just above reaches
    // it with the next matrix update.
    if (EMITTER_INST* emitter = dynamic_cast<EMITTER_INST*>(this)) emitter->Update(seconds, worldMatrix);
}

float LongestAnimation(const PRS& node)
{
    // A fade towards nothing (target -1) still measures the current animation, which is also the
    // one Evaluate plays then.
    int chosen = node.blendDuration != 0 && node.targetAnimation != -1 ? node.targetAnimation : node.currentAnimation;
    ENTITY* e = AnimationEntity(chosen);
    if (!e) return 0.0f;
    float longest = 0.0f;
    for (int i = 0; i < e->trackCount; ++i) longest = std::max(longest, e->tracks[i].LastTime());
    return longest;
}
