// The output is never written through a symbolic link that another user
// planted where everyone may make files (/tmp, a shared upload folder): in
// a folder that is sticky and writable by all, ORBEL.KEL (or the -o file)
// that is a link is followed only when it belongs to the running user or
// to the folder's owner, as Linux's fs.protected_symlinks has it, whether
// the system keeps that rule or not. A link that leads to no file is never
// followed: nothing is created through a link. A link the user made in a
// folder of their own still works.
//
// The links belong to other users and the program runs as another user
// too: the tests need root (they skip without it), and run the program
// under the uids below, which need no account.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "support/catalogue.h"
#include "support/messages.h"
#include "support/program.h"
#include "support/temp_dir.h"

namespace tle::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t root = 0;
constexpr uid_t planter = 65534;  // the user who plants the link
constexpr uid_t other = 65533;    // a third user, who runs the program

const std::string precious = "the file the link leads to\n";
const std::string planted = "another user's symbolic link in a shared folder: not followed";
const std::string dangling = "a symbolic link to no file: not followed";

struct LinkCase {
  const char* name;
  bool shared;             // the folder is sticky and writable by all; else the runner's own
  uid_t folderOwner;       // of the folder the link is in
  uid_t linkOwner;         // of the link
  bool targetThere;        // the link leads to a file; else to none
  uid_t runner;            // the user the program runs as
  bool viaOption;          // the link named by -o, not ORBEL.KEL in the current folder
  std::string refusedFor;  // the reason it is refused with; empty: it converts through the link
};

const LinkCase linkCases[] = {
    {"PlantedInASharedFolderRunAsRoot", true, root, planter, true, root, false, planted},
    {"PlantedInASharedFolderNamedByTheOption", true, root, planter, true, root, true, planted},
    {"PlantedInASharedFolderRunAsAThirdUser", true, root, planter, true, other, false, planted},
    {"TheRunnersOwnLinkInASharedFolder", true, root, other, true, other, false, ""},
    {"TheFolderOwnersLinkInASharedFolder", true, planter, planter, true, root, false, ""},
    {"TheRunnersOwnLinkInTheirOwnFolder", false, other, other, true, other, false, ""},
    {"ALinkOfAnotherInTheRunnersOwnFolder", false, root, planter, true, root, false, ""},
    {"DanglingInTheRunnersOwnFolder", false, root, root, false, root, false, dangling},
    {"DanglingInASharedFolder", true, root, root, false, root, false, dangling},
};

void PrintTo(const LinkCase& c, std::ostream* out) { *out << c.name; }

class PlantedLinkTest : public ::testing::TestWithParam<LinkCase> {};

TEST_P(PlantedLinkTest, ASharedFoldersLinkIsFollowedOnlyWhereItsOwnerMayBeTrusted) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "needs root: the links belong to other users, and the program runs as another user";
  const LinkCase& c = GetParam();
  TempDir dir;
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  // The source, readable by all, and the file the link leads to, in a
  // folder beside the link's (the tracking program's folder).
  const std::string source = dir.write("sets.tle", catalogue(3));
  ::chmod(source.c_str(), 0644);
  const std::string tracking = dir.file("tracking");
  fs::create_directory(tracking);
  const std::string target = tracking + "/ORBEL.KEL";
  if (c.targetThere) {
    std::ofstream(target, std::ios::binary) << precious;
    ::chown(target.c_str(), c.runner, c.runner);  // the runner may write it
  }
  ::chown(tracking.c_str(), c.runner, c.runner);
  const std::string folder = dir.file("links");
  fs::create_directory(folder);
  ::chown(folder.c_str(), c.folderOwner, c.folderOwner);
  ::chmod(folder.c_str(), c.shared ? 01777 : 0755);
  const std::string link = folder + "/ORBEL.KEL";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, c.linkOwner), 0);

  RunSettings run;
  run.arguments = {source};
  if (c.viaOption) run.arguments = {"-o", "links/ORBEL.KEL", source};
  const uid_t runner = c.runner;
  run.inChild = [runner] {
    if (runner == root) return;
    if (::setgid(runner) != 0 || ::setuid(runner) != 0) ::_exit(124);
  };
  const ProgramResult r = runProgram(c.viaOption ? dir.path().string() : folder, run);

  EXPECT_TRUE(fs::is_symlink(link)) << "the link itself was replaced";
  if (c.refusedFor.empty()) {
    EXPECT_EQ(r.status, 0) << r.output << r.errors;
    EXPECT_EQ(countBlocksInFile(target).blocks, 3) << "not converted through the link";
    return;
  }
  EXPECT_EQ(r.status, 1) << r.output << r.errors;
  const std::string shownName = c.viaOption ? "links/ORBEL.KEL" : "ORBEL.KEL";
  EXPECT_NE(r.output.find("\n  " + shownName + ": " + c.refusedFor + "\n"), std::string::npos) << r.output;
  EXPECT_EQ(r.errors, "tle2orbel: " + shownName + ": " + c.refusedFor + "\n");
  if (c.targetThere) {
    EXPECT_EQ(readAll(target), precious) << "the planted link's target was written";
  } else {
    EXPECT_FALSE(fs::exists(target)) << "a file was created through the dangling link";
  }
}

INSTANTIATE_TEST_SUITE_P(Links, PlantedLinkTest, ::testing::ValuesIn(linkCases),
                         [](const ::testing::TestParamInfo<LinkCase>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace tle::testing
