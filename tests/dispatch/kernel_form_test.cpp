// The kernel form is chosen when a call starts, from the processor and the
// operating system; every form the processor runs gives the same bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "corpus_data.h"
#include "scenario.h"
#include "simd.h"
#include "test_support.h"

using namespace tessary;

namespace {

// Caps the form for one scope.
struct FormCap {
    explicit FormCap(GroupForm Cap) { tessary::testing::CapGroupForm(Cap); }
    ~FormCap() { tessary::testing::CapGroupForm(GroupForm::Avx2); }
};

}  // namespace

#if TESSARY_HAVE_AVX2
// The compiler's own reading of the processor (which also asks whether the
// operating system saves the wide registers) agrees with ours.
TEST(KernelForm, ProcessorQueryAgreesWithTheCompilersOwn) {
    __builtin_cpu_init();
    EXPECT_EQ(ProcessorRunsAvx2(), __builtin_cpu_supports("avx2") != 0);
}
#endif

TEST(KernelForm, TheBuildsChoiceWidenedWhereTheProcessorRunsIt) {
    const GroupForm widest = kGroupForm == GroupForm::Sse2 && ProcessorRuns(GroupForm::Avx2) ? GroupForm::Avx2
                                                                                              : kGroupForm;
    EXPECT_EQ(RunGroupForm(), widest);
    {
        const FormCap cap(GroupForm::Sse2);
        EXPECT_EQ(RunGroupForm(), kGroupForm);
    }
    {
        const FormCap cap(GroupForm::Scalar);
        EXPECT_EQ(RunGroupForm(), GroupForm::Scalar);
    }
    EXPECT_EQ(RunGroupForm(), widest);
    EXPECT_TRUE(ProcessorRuns(GroupForm::Scalar));
    EXPECT_EQ(ProcessorRuns(GroupForm::Sse2), kHaveSse2);
}

// The corpus of the entry points and random calls (every entry point, odd
// sizes up to 64 x 64, every setting) through the AVX2 and the SSE2 kernels.
TEST(KernelForm, EveryCallGivesTheSameBytesWithAndWithoutAvx2) {
    if (kGroupForm != GroupForm::Sse2 || !ProcessorRuns(GroupForm::Avx2)) GTEST_SKIP() << "one form only";
    using namespace scenario;
    std::vector<Call> calls;
    for (const CorpusEntry& e : Corpus()) calls.push_back(Decode(e.data, e.size));
    for (uint32_t seed = 1; seed <= 600; ++seed) {
        const std::vector<uint8_t> bytes = test::RandomBytes(64 + seed % 200, seed);
        calls.push_back(Decode(bytes.data(), bytes.size()));
    }
    for (Call& c : calls) {
        MakeRuntimeIndependent(c);
        for (const bool inPlace : {false, true}) {
            Outcome wide, narrow;
            {
                const FormCap cap(GroupForm::Avx2);
                wide = scenario::Run(LinkedApi(), c, inPlace);
            }
            {
                const FormCap cap(GroupForm::Sse2);
                narrow = scenario::Run(LinkedApi(), c, inPlace);
            }
            ASSERT_EQ(wide.status, narrow.status) << Describe(c);
            ASSERT_EQ(wide.output, narrow.output) << Describe(c) << (inPlace ? " in place" : "");
        }
    }
}
