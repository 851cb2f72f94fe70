// The user file and zelto.cfg are known both as the files the run opened
// and as whatever their paths name at the moment a file is to be created,
// replaced or deleted: a sysop's editor that saves zelto.cfg by rename under
// the run leaves it protected. A file the run made itself is its own, even
// when it has the identity a protected file had before it was replaced.
#include <gtest/gtest.h>

#include <cstdio>

#include "platform/errors.hpp"
#include "platform/left_alone.hpp"
#include "platform/run_state.hpp"
#include "platform/text_file.hpp"
#include "support/scratch.hpp"

namespace {

using namespace zelto::testing;
namespace platform = zelto::platform;

platform::system::Facts FactsOf(const fs::path& path) {
  platform::system::Facts facts;
  EXPECT_EQ(platform::system::Calls().factsAt(path.c_str(), platform::system::Follow::kYes, facts), 0) << path;
  return facts;
}

class LeftAlone : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::FreshStart();
    WriteFile(dir_ / "zelto.cfg", "users.dat\r\n");
    ASSERT_FALSE(config_.Open("zelto.cfg"));
    config_.LeaveAlone();
    opened_ = FactsOf(dir_ / "zelto.cfg");
    // The editor's save: a new file renamed over the old name.
    WriteFile(dir_ / "zelto.cfg.new", "users.dat\r\nansi.txt\r\n");
    ASSERT_EQ(std::rename("zelto.cfg.new", "zelto.cfg"), 0);
  }
  void TearDown() override { (void)config_.Close(); }

  Scratch dir_{"protected"};
  CwdGuard inside_{dir_.path()};
  platform::TextFile config_;
  platform::system::Facts opened_;
};

TEST_F(LeftAlone, TheFileOpenedAndTheOneItsPathNamesNow) {
  EXPECT_EQ(platform::left_alone::Forbidden(opened_, false), platform::Cause::kLeftAlone);
  EXPECT_EQ(platform::left_alone::ForbiddenName("zelto.cfg"), platform::Cause::kLeftAlone);
  EXPECT_EQ(platform::left_alone::Forbidden(FactsOf(dir_ / "zelto.cfg"), true), platform::Cause::kLeftAlone);
}

TEST_F(LeftAlone, AFileTheRunMadeIsItsOwn) {
  // A work file made where the old zelto.cfg's identity is free again.
  platform::left_alone::NoteWorkFile(opened_);
  EXPECT_EQ(platform::left_alone::Forbidden(opened_, false), platform::Cause::kNone);
  EXPECT_EQ(platform::left_alone::Forbidden(opened_, true), platform::Cause::kWorkFileName);
  EXPECT_EQ(platform::left_alone::ForbiddenName("zelto.cfg"), platform::Cause::kLeftAlone);
}

}  // namespace
