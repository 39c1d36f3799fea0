/*
 * Checks that readJobLog turns the tab-separated lines of a job log into tries, skipping the
 * heading and lines that are incomplete.
 */
#include "parallel/job_log.h"

#include <gtest/gtest.h>

#include <string>

namespace certlist {
namespace {

TEST(ReadJobLogTest, EveryTryAfterTheHeading) {
  // Sequence 2 occurs twice, as a job tried again, and both tries count. A tab inside the command
  // does not spoil its line. The last line lacks its newline, so it is left out although its
  // fields look whole.
  const std::string log =
      "Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n"
      "1\t:\t1797418033.100\t     0.054\t0\t0\t0\t0\th=x; \"$h\" job 1.0.0 000000000000 '855 1'\n"
      "2\tssh -F cfg node1\t1797418033.144\t     0.131\t0\t0\t255\t0\tjob\twith a tab\n"
      "2\t:\t1797418033.215\t     0.073\t0\t0\t0\t9\tjob\n"
      // Cut short, or not a try.
      "3\t:\t1797418033.335\n"
      "x\t:\t1\t1\t0\t0\t0\t0\tjob\n"
      "4\t:\t1797418033.430\t     0.056\t0\t0\t2\t0\tjob";
  const auto tries = readJobLog(log);
  ASSERT_EQ(tries.size(), 3u);
  EXPECT_EQ(tries[0].sequence, 1u);
  EXPECT_EQ(tries[0].host, ":");
  EXPECT_EQ(tries[0].exitValue, 0);
  EXPECT_EQ(tries[1].sequence, 2u);
  EXPECT_EQ(tries[1].host, "ssh -F cfg node1");
  EXPECT_EQ(tries[1].exitValue, 255);
  EXPECT_EQ(tries[2].signal, 9);
}

}  // namespace
}  // namespace certlist
