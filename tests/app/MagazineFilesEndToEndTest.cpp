// A magazine that names files it must not have: devices, pipes, links and
// "../" paths out of its folder, a page over the size cap. The program, run
// headless, shows each as missing, logs one line for each, stays small and
// ends when asked.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "ProgramRun.h"

namespace pagemoor {
namespace {

// Occurrences of `part` in `text`.
std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

class HostileFiles : public test::ProgramRunner {
 protected:
  void SetUp() override {
    t.write("prog/MAG.UNP", "[uniproject]\ndestination=pagemoor\nname=Nezvane soubory\n");
    t.write("prog/ini/main.ini", "[start]\nstart_command=run_script start.txt\nend_command=\n");
    t.write("prog/ini/panes.ini", "[html_main]\nvisible=true\nalign=client\n");
    t.write("prog/texts/good.htm", "<html><body>Dobry den</body></html>");
    t.write("secret.txt", "-----BEGIN PRIVATE KEY-----");
    // Made by the test: pipes nobody writes to, links out, a sparse page
    // one byte over the cap for pages.
    for (const char* fifo : {"prog/texts/fifo.htm", "prog/texts/inc.fifo", "prog/texts/pic.gif",
                             "prog/ini/fifo.ini", "prog/ini/fifo.m3u"})
      ASSERT_EQ(::mkfifo(t.file(fifo).c_str(), 0600), 0) << fifo;
    for (const char* zero : {"prog/ini/zero.ini", "prog/ini/zero.m3u"})
      ASSERT_EQ(::symlink("/dev/zero", t.file(zero).c_str()), 0) << zero;
    ASSERT_EQ(::symlink(t.file("secret.txt").c_str(), t.file("prog/texts/secret.htm").c_str()), 0);
    t.write("prog/texts/big.htm", "");
    ASSERT_EQ(::truncate(t.file("prog/texts/big.htm").c_str(), (16 << 20) + 1), 0);
    t.write("prog/texts/inc.htm", "<p>x</p><!--#include file=\"/dev/zero\"--><!--#include file=\"" +
                                      t.file("prog/texts/inc.fifo") + "\"--><!--#include file=\"" +
                                      t.file("secret.txt") + "\"-->");
    t.write("prog/texts/pic.htm", "<p><img src=\"pic.gif\"></p>");
  }

  // Runs until the program ends (or a minute passes: then it is killed and
  // the exit code is -1); the largest resident size it reached, in KiB.
  int run(const std::string& script, long& maxResidentKiB) {
    t.write("prog/scripts/start.txt", script);
    const pid_t pid = start({"/develope"}, "command:exit now");
    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t ended = 0;
    while ((ended = ::wait4(pid, &status, WNOHANG, &usage)) == 0 &&
           std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended != pid) {
      ::kill(pid, SIGKILL);
      ::wait4(pid, &status, 0, &usage);
      maxResidentKiB = usage.ru_maxrss;
      return -1;
    }
    maxResidentKiB = usage.ru_maxrss;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(HostileFiles, EachIsMissingToTheReaderAndOneLineOfTheLog) {
  const std::string up = "../../../../../../../../../../../../../../../../../../../../";
  const std::string script =
      "reset_main panes.ini\r\n"
      "load_main " +
      up +
      "dev/zero\r\n"
      "load_main fifo.htm\r\n"
      "load_main secret.htm\r\n"
      "load_main ../../secret.txt\r\n"
      "load_main big.htm\r\n"
      "load_main inc.htm\r\n"
      "load_main pic.htm\r\n"
      "reset_buttons zero.ini\r\n"
      "reset_buttons fifo.ini\r\n"
      "load_music_list zero.m3u\r\n"
      "load_music_list fifo.m3u\r\n"
      "load_main good.htm\r\n";
  long maxResidentKiB = 0;
  EXPECT_EQ(run(script, maxResidentKiB), 0) << errors();
  // Reading /dev/zero whole took a gigabyte and more; nothing here needs a
  // tenth of that beyond what the program itself takes.
  EXPECT_LT(maxResidentKiB, 512 * 1024);

  const std::string log = mirrorLog();
  const std::string outside = "\" not read: it lies outside the magazine";
  const std::string pipe = "\" not read: it is not a regular file";
  for (const std::string& line : std::vector<std::string>{
           up + "dev/zero" + outside,            // load_main climbing out to a device
           "/texts/fifo.htm" + pipe,             // load_main of a FIFO
           "/texts/secret.htm" + outside,        // a link out of the magazine
           "/texts/../../secret.txt" + outside,  // "../" out of it
           "/texts/big.htm\" not read: it is larger than 16 MB",
           "\"/dev/zero" + outside,                // include file=
           "/texts/inc.fifo" + pipe,               // include file= of a FIFO
           "\"" + t.file("secret.txt") + outside,  // include file= of the reader's file
           "/texts/pic.gif" + pipe,                // a picture
           "/ini/zero.ini" + outside,              // a button file
           "/ini/fifo.ini" + pipe,
           "/ini/zero.m3u" + outside,  // a playlist
           "/ini/fifo.m3u" + pipe,
       })
    EXPECT_EQ(Count(log, line), 1u) << line << "\n" << log;
  // The good page after them all still loads, and nothing of it is refused.
  EXPECT_NE(log.find("Main: Loading good.htm"), std::string::npos) << log;
  EXPECT_EQ(log.find("good.htm\" not read"), std::string::npos) << log;
  EXPECT_EQ(log.find("BEGIN PRIVATE KEY"), std::string::npos) << log;
  EXPECT_NE(log.find("System: Shutdown Completed"), std::string::npos) << log;
}

}  // namespace
}  // namespace pagemoor
