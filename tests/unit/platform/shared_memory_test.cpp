/*
 * Opens named shared memory objects through several SharedMemory instances, which stand in for
 * separate programs, and checks size, contents, refusal and removal. Such objects outlive the
 * instance that made them and stay until their name is removed, so the tests clean up by name or
 * through remove_created. Some tests look directly in /dev/shm, where Linux shows the objects as
 * files.
 */
#include "platform/shared_memory.h"

#include <unistd.h>

#include <cstring>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string unique_name(const char* tag) {
  // The process id keeps test runs that overlap from sharing an object.
  return std::string("morvex_test_") + tag + std::to_string(getpid());
}

TEST(SharedMemory, NameIsSanitised) {
  EXPECT_EQ(shared_memory_system_name("RORERIRIZ_TOP"), "/RORERIRIZ_TOP");
  // Slashes and blanks become underscores, dots stay, and one leading slash is added.
  EXPECT_EQ(shared_memory_system_name("../a/b c"), "/.._a_b_c");
  EXPECT_EQ(shared_memory_system_name(""), "/_");
}

TEST(SharedMemory, PeerSeesWritesAndObjectGrowsNeverShrinks) {
  const std::string name = unique_name("grow");
  SharedMemory a, b;
  ASSERT_TRUE(a.open(name, 4096));
  // Four bytes, so the terminating zero is shared as well and the peers can compare it as a
  // string.
  std::memcpy(a.data(), "abc", 4);
  ASSERT_TRUE(b.open(name, 1024));
  EXPECT_EQ(b.size(), 4096u) << "an existing larger object is not shrunk";
  EXPECT_STREQ(static_cast<const char*>(b.data()), "abc");
  SharedMemory c;
  ASSERT_TRUE(c.open(name, 8192));
  EXPECT_EQ(c.size(), 8192u);
  EXPECT_STREQ(static_cast<const char*>(c.data()), "abc");
  a.close();
  EXPECT_FALSE(a.is_open());
  // Closing gave up only that instance's view. The name is still there to be removed.
  EXPECT_TRUE(shared_memory_remove(name));
}

TEST(SharedMemory, FixedSizeObjectIsTakenAsItStandsOrRefused) {
  const std::string name = unique_name("fixed");
  SharedMemory peer;
  ASSERT_TRUE(peer.open(name, 9));
  SharedMemory a;
  // The third argument is the smallest size accepted. The existing 9 bytes meet it, so the 48
  // asked for apply only to a new object.
  ASSERT_TRUE(a.open(name, 48, 9)) << "a peer's 9-byte object is used";
  EXPECT_EQ(a.size(), 9u) << "and never grown";
  SharedMemory b;
  EXPECT_FALSE(b.open(name, 120, 120)) << "an object smaller than needed is refused";
  // Tells an unsuitable existing object apart from other failures.
  EXPECT_TRUE(b.refused());
  SharedMemory fresh;
  ASSERT_TRUE(fresh.open(name + "_new", 48, 9));
  EXPECT_EQ(fresh.size(), 48u) << "a new object gets the full size";
  fresh.remove_created();
  peer.remove_created();
}

TEST(SharedMemory, ZeroSizeIsRefused) {
  SharedMemory a;
  EXPECT_FALSE(a.open(unique_name("zero"), 0));
}

}  // namespace

#include <fcntl.h>
#include <sys/mman.h>

namespace {

TEST(SharedMemory, ObjectOfAnotherUserIsRefused) {
  // Only root may give a file away.
  if (geteuid() != 0) GTEST_SKIP() << "needs to hand an object to another user";
  const std::string name = unique_name("foreign");
  const int fd = shm_open(shared_memory_system_name(name).c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // Root could open the object whatever its mode, so the refusal has to come from looking at the
  // owner.
  ASSERT_EQ(fchown(fd, 65534, 65534), 0);
  close(fd);
  SharedMemory a;
  EXPECT_FALSE(a.open(name, 64));
  EXPECT_FALSE(a.is_open());
  EXPECT_TRUE(a.refused());
  // Removed by name, because the instance did not create it.
  shared_memory_remove(name);
}

}  // namespace

namespace {

TEST(SharedMemory, SymbolicLinkIsRefusedAndNotFollowed) {
  const std::string name = unique_name("link");
  const std::string link = "/dev/shm" + shared_memory_system_name(name);
  // The target does not exist. An open that followed the link and was allowed to create would make
  // it, which the access check below would reveal.
  const std::string target = "/dev/shm" + shared_memory_system_name(name + "_target");
  if (symlink(target.c_str(), link.c_str()) != 0) GTEST_SKIP() << "cannot plant a link in /dev/shm";
  SharedMemory a;
  EXPECT_FALSE(a.open(name, 64));
  EXPECT_TRUE(a.refused());
  EXPECT_NE(access(target.c_str(), F_OK), 0) << "the link's target was created";
  unlink(link.c_str());
}

TEST(SharedMemory, OnlyTheObjectItCreatedIsRemoved) {
  const std::string mine = unique_name("mine"), peers = unique_name("peers");
  SharedMemory peer;
  ASSERT_TRUE(peer.open(peers, 64));
  SharedMemory a, b;
  ASSERT_TRUE(a.open(mine, 64));
  ASSERT_TRUE(b.open(peers, 64));
  a.close();
  // Closing and reopening must not forget who created the object, or remove_created would leave it
  // behind.
  ASSERT_TRUE(a.open(mine, 128));  // reopened larger: still the one it created
  a.remove_created();
  // This instance only joined an object that already existed, so the call must leave it alone.
  b.remove_created();
  EXPECT_NE(access(("/dev/shm" + shared_memory_system_name(mine)).c_str(), F_OK), 0);
  EXPECT_EQ(access(("/dev/shm" + shared_memory_system_name(peers)).c_str(), F_OK), 0);
  shared_memory_remove(peers);
}

}  // namespace
