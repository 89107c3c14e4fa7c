// The fatal paths of start-up: each writes its diagnostic and ends the process with 101.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <new>
#include <thread>

#include "app/diagnostics.hpp"
#include "app/manifest_worker.hpp"
#include "host/platform.hpp"

namespace velmora::app {
namespace {

// Ignores the name and stack size but still runs the work on a thread of its own. The join means
// the work has finished by the time Ok is returned.
Status run_inline(const std::string&, std::size_t, const std::function<void()>& work) {
    std::thread(work).join();
    return Ok{};
}

TEST(StartupDiagnostics, TextsNameTheShellAndThePlugin) {
    EXPECT_EQ(thread_failure("Resource temporarily unavailable"),
              "unable to create thread with 8MiB stack: Resource temporarily unavailable");
    // The outer prefix comes first, then the plugin's name, then the cause.
    EXPECT_EQ(run_failure(plugin_failure("opener", "bad settings")),
              "error while running Shell application: failed to initialize plugin `opener`: "
              "bad settings");
    EXPECT_EQ(setup_failure("runtime error: failed to create window"),
              "Failed to setup app: runtime error: failed to create window");
}

TEST(ManifestWorker, RunsTheBuildOnANamedThreadWithAnEightMebibyteStack) {
    std::string seen_name;
    std::size_t seen_stack = 0;
    // The starter records what it was asked for, then passes the work on so that a real manifest
    // comes back.
    const auto manifest = assemble_manifest(
        [&](const std::string& name, std::size_t stack, const std::function<void()>& work) {
            seen_name = name;
            seen_stack = stack;
            return run_inline(name, stack, work);
        },
        [] { return manifest::build_manifest(); });
    EXPECT_EQ(seen_name, "generated shell context creation");
    // 8 * 1024 * 1024 is 8388608 bytes, the size that the thread failure text gives as 8MiB.
    EXPECT_EQ(seen_stack, 8u * 1024 * 1024);
    EXPECT_EQ(manifest.identity.product_name, "velmora-app");
}

using ManifestWorkerDeathTest = ::testing::Test;

TEST_F(ManifestWorkerDeathTest, ThreadThatCannotStartEndsWithItsDiagnostic) {
    // Returns a failure without calling the work, so the build never runs.
    auto cannot_start = [](const std::string&, std::size_t, const std::function<void()>&) {
        return Status(fail("Resource temporarily unavailable"));
    };
    // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. The
    // anchors require the diagnostic to be all that is written to stderr.
    EXPECT_EXIT(assemble_manifest(cannot_start, [] { return manifest::build_manifest(); }),
                ::testing::ExitedWithCode(101),
                "^unable to create thread with 8MiB stack: Resource temporarily unavailable\n$");
}

TEST_F(ManifestWorkerDeathTest, FailedBuildEndsAtOnceWithThePanicLine) {
    auto failing_build = [] {
        return manifest::build_manifest_from(
            {"not a url", "https://app.velmora.example/", "0.1.0"});
    };
    // The thread itself succeeds here, so the failure arrives through the build's result; the
    // expected line does not include its cause.
    EXPECT_EXIT(assemble_manifest(run_inline, failing_build), ::testing::ExitedWithCode(101),
                "^the generated Shell `Context` panicked during creation\n$");
}

TEST_F(ManifestWorkerDeathTest, ExceptionOnTheWorkerEndsLikeAFailedBuild) {
    // The return type is spelled out because a body that only throws would be deduced as void. The
    // exception has to be caught inside the work: leaving the std::thread in run_inline, it would
    // call std::terminate instead of exiting with 101.
    auto throwing_build = []() -> Result<manifest::AppManifest> { throw std::bad_alloc(); };
    EXPECT_EXIT(assemble_manifest(run_inline, throwing_build), ::testing::ExitedWithCode(101),
                "^the generated Shell `Context` panicked during creation\n$");
}

// The invoke key's bytes come from the kernel's random source afresh at every start.
TEST(InvokeKeySource, GivesDifferentBytesEveryTime) {
    const auto first = host::random_key_bytes();
    const auto second = host::random_key_bytes();
    // Two random draws of 16 bytes agree by chance once in 2^128, so this does not fail at random.
    EXPECT_NE(first, second);
    EXPECT_NE(first, (std::array<std::uint8_t, 16>{}));
    EXPECT_NE(second, (std::array<std::uint8_t, 16>{}));
}

}  // namespace
}  // namespace velmora::app
