// The hot maths paths beside GLM, and STRUCT_ARRAY appends beside
// std::vector, in the same run.
#include "core/Containers.h"
#include "core/Matrix.h"

#include "bench/Ratio.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cstring>
#include <random>
#include <vector>

namespace {

// Each benchmark of our own code has a partner that does the same work with GLM or std::vector,
// and main lists the pairs to compare. The matrix and point inputs come from SampleMatrix and
// SamplePoints, whose values are fixed, so both sides of a pair work on the same numbers. Inputs
// are made before the timed loop. Inside it, results go to DoNotOptimize, which stops the compiler
// from dropping work whose outcome is otherwise unused.
constexpr int POINTS = 1024;

MATRIX SampleMatrix()
{
    MATRIX m;
    m.ComposeZXY(VECTOR(0.3f, -1.1f, 0.7f), VECTOR(1.5f, 2, 0.5f), VECTOR(10, -4, 3));
    return m;
}

// The same 16 floats: our row-major row-vector form is GLM's column-major
// column-vector form.
glm::mat4 SampleGlm()
{
    MATRIX m = SampleMatrix();
    return glm::make_mat4(m.m);
}

std::vector<VECTOR> SamplePoints()
{
    // The fixed seed makes repeated calls return the same points, so our transform and GLM's get
    // equal input though each benchmark builds its own list.
    std::mt19937 random(1);
    std::uniform_real_distribution<float> value(-100, 100);
    std::vector<VECTOR> points(POINTS);
    for (VECTOR& p : points) p = VECTOR(value(random), value(random), value(random));
    return points;
}

void BM_MatrixMultiply(benchmark::State& state)
{
    MATRIX a = SampleMatrix(), b = SampleMatrix(), out;
    for (auto _ : state) {
        a.Multiply(out, b);
        benchmark::DoNotOptimize(out);
        // Makes the compiler treat memory as read and changed here, so the writes to out are
        // really carried out on each pass and not put off or merged.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixMultiply);

void BM_GlmMultiply(benchmark::State& state)
{
    glm::mat4 a = SampleGlm(), b = SampleGlm(), out;
    for (auto _ : state) {
        // With column vectors the right-hand matrix acts first, so the operands stand the other
        // way round from a.Multiply(out, b).
        out = b * a; // row-vector a then b
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlmMultiply);

void BM_MatrixTransformPoints(benchmark::State& state)
{
    MATRIX m = SampleMatrix();
    // Sizing out beforehand keeps allocation out of the timed loop, which then only overwrites its
    // elements.
    std::vector<VECTOR> points = SamplePoints(), out(POINTS);
    for (auto _ : state) {
        for (int i = 0; i < POINTS; ++i) m.Transform(out[i], points[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_MatrixTransformPoints);

void BM_GlmTransformPoints(benchmark::State& state)
{
    glm::mat4 m = SampleGlm();
    std::vector<VECTOR> source = SamplePoints();
    std::vector<glm::vec4> points(POINTS), out(POINTS);
    // A w of 1 lets the matrix's translation take part. The conversion to four components happens
    // here, so GLM is not charged for it.
    for (int i = 0; i < POINTS; ++i) points[i] = glm::vec4(source[i].x, source[i].y, source[i].z, 1);
    for (auto _ : state) {
        for (int i = 0; i < POINTS; ++i) out[i] = m * points[i];
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * POINTS);
}
BENCHMARK(BM_GlmTransformPoints);

// A general matrix (a projection times a placement) and an affine one (a
// placement): the two paths of MATRIX::Inverse, each beside glm::inverse.
MATRIX GeneralMatrix()
{
    MATRIX projection, m = SampleMatrix();
    projection.Perspective(1.0f, 0.5f, 100.0f, 4.0f / 3.0f);
    // In row-vector order the placement applies first and the projection second. The perspective
    // factor is what keeps the product from being affine.
    return m *= projection;
}

void BM_MatrixInverse(benchmark::State& state)
{
    MATRIX m = SampleMatrix(), out;
    for (auto _ : state) {
        m.GetInverse(out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixInverse);

void BM_GlmInverse(benchmark::State& state)
{
    glm::mat4 m = SampleGlm(), out;
    for (auto _ : state) {
        out = glm::inverse(m);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlmInverse);

void BM_MatrixInverseGeneral(benchmark::State& state)
{
    MATRIX m = GeneralMatrix(), out;
    for (auto _ : state) {
        m.GetInverse(out);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MatrixInverseGeneral);

void BM_GlmInverseGeneral(benchmark::State& state)
{
    MATRIX m = GeneralMatrix();
    // Made from the floats of our own matrix, so both sides invert exactly the same values.
    glm::mat4 g = glm::make_mat4(m.m), out;
    for (auto _ : state) {
        out = glm::inverse(g);
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlmInverseGeneral);

// Four plain floats with no constructor or destructor of their own, so the push benchmarks measure
// growth and copying and not the element's own code.
struct RECORD {
    float values[4];
};

void BM_StructArrayPush(benchmark::State& state)
{
    RECORD record = {{1, 2, 3, 4}};
    for (auto _ : state) {
        // A new array on each pass, with no space reserved, so growing from empty is timed along
        // with the pushes.
        STRUCT_ARRAY<RECORD> array;
        for (int i = 0; i < 10000; ++i) array.Push(record);
        benchmark::DoNotOptimize(array.items);
    }
    // Gives a rate per push: 200 arrays of 10000 records count as 2,000,000 items.
    state.SetItemsProcessed(state.iterations() * 10000);
}
// Both pushes run a fixed number of arrays: the vector's reallocations fault
// fresh pages in at every growth, whose cost a busy virtual machine barely
// books as the thread's time, and the run-until-half-a-second rule then
// kept it going for minutes.
constexpr int PushArrays = 200;
BENCHMARK(BM_StructArrayPush)->Iterations(PushArrays);

void BM_VectorPushBack(benchmark::State& state)
{
    RECORD record = {{1, 2, 3, 4}};
    for (auto _ : state) {
        std::vector<RECORD> array;
        for (int i = 0; i < 10000; ++i) array.push_back(record);
        benchmark::DoNotOptimize(array.data());
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_VectorPushBack)->Iterations(PushArrays);

} // namespace

int main(int argc, char** argv)
{
    // In each pair our benchmark comes first and the outside one second.
    return bench_ratio::Main(argc, argv,
                             {{"BM_MatrixMultiply", "BM_GlmMultiply"},
                              {"BM_MatrixTransformPoints", "BM_GlmTransformPoints"},
                              {"BM_MatrixInverse", "BM_GlmInverse"},
                              {"BM_MatrixInverseGeneral", "BM_GlmInverseGeneral"},
                              {"BM_StructArrayPush", "BM_VectorPushBack"}});
}
