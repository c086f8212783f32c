#include "filters/system_output/reducer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../support.h"
#include "text.h"

namespace {

using filters::system_output::reducer::compress_system_output;
using filters::system_output::reducer::try_compress_system_output;
using namespace test_support;

struct Summary {
    const char* name;
    Texts in;
    Texts want;  // empty: the text comes back unchanged
};

void expect_summaries(const std::vector<Summary>& cases) {
    for (const Summary& c : cases) {
        const std::string in = joined(c.in);
        EXPECT_EQ(compress_system_output(in), c.want.empty() ? in : joined(c.want)) << c.name;
    }
}

TEST(SystemOutputReducer, Dispatch) {
    EXPECT_EQ(compress_system_output(""), "");
    EXPECT_EQ(compress_system_output("\n"), "\n");
    EXPECT_EQ(compress_system_output("hello\nworld\n"), "hello\nworld\n");
    // The final newline follows the input.
    const std::string wc =
        "1 src/module_a.c\n2 src/module_b.c\n3 src/module_c.c\n4 src/module_d.c\n5 src/module_e.c\n6 src/module_f.c\n7 "
        "src/module_g.c\n8 src/module_h.c\n9 src/module_i.c\n45 total";
    const std::string want =
        "wc: files=9\n1 src/module_a.c\n2 src/module_b.c\n3 src/module_c.c\n… 3 wc rows omitted\n7 src/module_g.c\n8 "
        "src/module_h.c\n9 src/module_i.c\n45 total";
    EXPECT_EQ(compress_system_output(wc), want);
    EXPECT_EQ(compress_system_output(wc + "\n"), want + "\n");
    const text::LineIndex index(wc);
    EXPECT_EQ(try_compress_system_output({wc, index}), want);
}

const std::string kDfHeader = "Filesystem     1K-blocks     Used Available Use% Mounted on";

std::string df_row(int percent, const std::string& mount) {
    return text::format("tmpfs               4096     1024      3072 {}% {}", percent, mount);
}

TEST(SystemOutputReducer, Df) {
    expect_summaries({
        {"high use and important mounts, edges always",
         {kDfHeader, df_row(1, "/a"), df_row(2, "/b"), df_row(84, "/c"), df_row(85, "/d"), df_row(3, "/home/alice"),
          df_row(4, "/var/lib/docker"), df_row(5, "/boot/efi"), df_row(6, "/datax"), df_row(7, "/data"),
          df_row(8, "/e"), df_row(9, "/f")},
         {"df: filesystems=11 high_use=1", kDfHeader, df_row(1, "/a"), df_row(2, "/b"), "… 1 df row omitted",
          df_row(85, "/d"), "… 1 df row omitted", df_row(4, "/var/lib/docker"), df_row(5, "/boot/efi"),
          "… 1 df row omitted", df_row(7, "/data"), df_row(8, "/e"), df_row(9, "/f")}},
        {"nothing notable keeps the header and the edges",
         {kDfHeader, df_row(1, "/a"), df_row(2, "/b"), df_row(3, "/c"), df_row(4, "/d"), df_row(5, "/e"),
          df_row(6, "/f"), df_row(7, "/g"), df_row(8, "/h"), df_row(9, "/i"), df_row(10, "/j")},
         {"df: filesystems=10 high_use=0", kDfHeader, df_row(1, "/a"), df_row(2, "/b"), "… 6 df rows omitted",
          df_row(9, "/i"), df_row(10, "/j")}},
        {"every row kept is not smaller",
         {kDfHeader, df_row(90, "/a"), df_row(91, "/b"), df_row(92, "/c"), df_row(93, "/d"), df_row(94, "/e"),
          df_row(95, "/f"), df_row(96, "/g"), df_row(97, "/h")},
         {}},
    });
}

TEST(SystemOutputReducer, DfImportantMounts) {
    std::vector<Summary> cases;
    const auto in = [](const std::string& mount) {
        return Texts{kDfHeader,       df_row(1, "/a"), df_row(2, "/b"), df_row(3, "/c"), df_row(4, mount),
                     df_row(5, "/d"), df_row(6, "/e"), df_row(7, "/f"), df_row(8, "/g")};
    };
    const Texts head = {"df: filesystems=8 high_use=0", kDfHeader, df_row(1, "/a"), df_row(2, "/b")};
    const Texts tail = {df_row(7, "/f"), df_row(8, "/g")};
    for (const char* mount : {"/", "/var", "/tmp", "/home", "/boot", "/data", "/var/log", "/boot/efi", "/data/db"})
        cases.push_back(
            {mount, in(mount), concat({head, {"… 1 df row omitted", df_row(4, mount), "… 2 df rows omitted"}, tail})});
    for (const char* mount : {"/home/alice", "/variable", "/tmpfs", "/srv/data", "/boot2"})
        cases.push_back({mount, in(mount), concat({head, {"… 4 df rows omitted"}, tail})});
    expect_summaries(cases);
}

const std::string kPsHeader = "USER         PID %CPU %MEM    VSZ   RSS TTY      STAT START   TIME COMMAND";

std::string ps_row(int pid, const std::string& cpu, const std::string& mem, const std::string& command) {
    return text::format("root    {}  {}  {}   2920  1656 ?        S    20:33   0:00 {}", pid, cpu, mem, command);
}

TEST(SystemOutputReducer, Ps) {
    expect_summaries({
        {"busy, interesting and edge rows; secrets hidden in kept rows only",
         {kPsHeader, ps_row(1, "0.0", "0.0", "init"), ps_row(2, "0.0", "0.0", "sleep 1"),
          ps_row(3, "10.0", "0.0", "spin"), ps_row(4, "9.9", "4.9", "idle  --token abc"),
          ps_row(5, "0.0", "5.0", "hog"), ps_row(6, "0.0", "0.0", "/opt/nodejs/bin/x  --port 1"),
          ps_row(7, "0.0", "0.0", "sleep 2"), ps_row(8, "0.0", "0.0", "Python3 app.py --password=pw"),
          ps_row(9, "0.0", "0.0", "sleep 3"), ps_row(10, "0.0", "0.0", "sleep 4"), ps_row(11, "0.0", "0.0", "sleep 5")},
         {"ps: processes=11 high=2 interesting=2", kPsHeader, ps_row(1, "0.0", "0.0", "init"),
          ps_row(2, "0.0", "0.0", "sleep 1"), ps_row(3, "10.0", "0.0", "spin"), "… 1 ps row omitted",
          ps_row(5, "0.0", "5.0", "hog"), ps_row(6, "0.0", "0.0", "/opt/nodejs/bin/x  --port 1"), "… 1 ps row omitted",
          "root 8 0.0 0.0 2920 1656 ? S 20:33 0:00 Python3 app.py --password=[redacted]", "… 1 ps row omitted",
          ps_row(10, "0.0", "0.0", "sleep 4"), ps_row(11, "0.0", "0.0", "sleep 5")}},
    });
}

TEST(SystemOutputReducer, PsInterestingNames) {
    // Each name, anywhere in the command and in any case, keeps its row.
    std::vector<Summary> cases;
    Texts in = {kPsHeader};
    for (int pid = 1; pid <= 10; ++pid) in.push_back(ps_row(pid, "0.0", "0.0", "sleep 1"));
    const auto with = [&](const std::string& command) {
        Texts t = in;
        t[5] = ps_row(5, "0.0", "0.0", command);
        return t;
    };
    const Texts edges_head = {in[1], in[2]};
    const Texts edges_tail = {in[9], in[10]};
    for (const char* name : {"python", "pytest", "cargo", "rustc", "node", "npm", "java", "gradle", "mvn", "postgres",
                             "redis", "nginx", "gunicorn", "uvicorn", "docker", "kubectl", "systemd", "sshd"}) {
        const std::string command = "/opt/" + text::to_upper(name) + "x --serve";
        cases.push_back({name, with(command),
                         concat({{"ps: processes=10 high=0 interesting=1", kPsHeader},
                                 edges_head,
                                 {"… 2 ps rows omitted", ps_row(5, "0.0", "0.0", command), "… 3 ps rows omitted"},
                                 edges_tail})});
    }
    cases.push_back(
        {"no known name", with("/opt/bin/worker --serve"),
         concat(
             {{"ps: processes=10 high=0 interesting=0", kPsHeader}, edges_head, {"… 6 ps rows omitted"}, edges_tail})});
    expect_summaries(cases);
}

TEST(SystemOutputReducer, Env) {
    const Texts others = {"EDITOR=vim",         "PAGER=less",    "HISTSIZE=1000",
                          "GITHUB_TOKEN=ghp_x", "DB_PASSWORD=p", "CI=true"};
    expect_summaries({
        {"well-known variables in table order, secrets counted even when omitted",
         concat({{"PATH=/usr/local/bin:/usr/bin:/bin", "HOME=/home/dev", "USER=dev", "HOME=/again", "LC_ALL=C.UTF-8",
                  "API_KEY=k"},
                 others}),
         {"system env: vars=12 redacted=3 omitted=8", "USER=dev", "HOME=/home/dev", "LC_ALL=C.UTF-8",
          "PATH=[path entries=3 first=/usr/local/bin last=/bin]", "… 8 env vars omitted"}},
        {"one omitted variable",
         concat({{"USER=dev", "LOGNAME=dev", "HOME=/h", "PWD=/p", "SHELL=/bin/sh", "TERM=xterm", "LANG=C", "LC_ALL=C",
                  "VIRTUAL_ENV=/v", "CONDA_DEFAULT_ENV=base", "PYTHON_VERSION=3.12", "PATH=/bin",
                  "NOTE=a" + std::string(100, ' ') + "b"}}),
         {"system env: vars=13 redacted=0 omitted=1", "USER=dev", "LOGNAME=dev", "HOME=/h", "PWD=/p", "SHELL=/bin/sh",
          "TERM=xterm", "LANG=C", "LC_ALL=C", "VIRTUAL_ENV=/v", "CONDA_DEFAULT_ENV=base", "PYTHON_VERSION=3.12",
          "PATH=/bin", "… 1 env var omitted"}},
        {"a long well-known value is opaque",
         concat({{"VIRTUAL_ENV=/home/dev/" + std::string(60, 'v'), "AWS_SECRET_ACCESS_KEY=abc"}, others, others}),
         {"system env: vars=14 redacted=6 omitted=13", "VIRTUAL_ENV=[redacted]", "… 13 env vars omitted"}},
        {"no well-known variable", concat({others, others}), {}},
        {"only the well-known variables: no marker",
         {"USER=dev", "LOGNAME=dev", "HOME=/h", "PWD=/p", "SHELL=/bin/sh", "TERM=xterm", "LANG=C", "LC_ALL=C",
          "VIRTUAL_ENV=/v", "CONDA_DEFAULT_ENV=base", "PYTHON_VERSION=3.12",
          "PATH=/home/dev/.cargo/bin:/home/dev/.local/bin:/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/"
          "bin"},
         {"system env: vars=12 redacted=0 omitted=0", "USER=dev", "LOGNAME=dev", "HOME=/h", "PWD=/p", "SHELL=/bin/sh",
          "TERM=xterm", "LANG=C", "LC_ALL=C", "VIRTUAL_ENV=/v", "CONDA_DEFAULT_ENV=base", "PYTHON_VERSION=3.12",
          "PATH=[path entries=8 first=/home/dev/.cargo/bin last=/bin]"}},
    });
}

TEST(SystemOutputReducer, EnvNeverPrintsACoveredSecret) {
    const Texts secrets = {"USER=ci",
                           "HOME=/home/ci",
                           "PATH=/usr/bin",
                           "LANG=sk-lang-SECRET1",
                           "TERM=xterm",
                           "SHELL=/bin/sh",
                           "GITHUB_TOKEN=SECRET2",
                           "npm_config__authToken=SECRET3",
                           "ssh_key=SECRET4",
                           "KEY=SECRET5",
                           "LOGNAME=" + std::string("SECRET6_") + std::string(64, 'z'),
                           "PWD=https://user:SECRET7@example.com/" + std::string(40, 'p')};
    const std::string out = compress_system_output(joined(secrets));
    EXPECT_TRUE(out.starts_with("system env: vars=12 redacted=6 omitted=4\n")) << out;
    for (const char* s : {"SECRET2", "SECRET3", "SECRET4", "SECRET5", "SECRET6", "SECRET7"})
        EXPECT_FALSE(text::contains(out, s)) << s << "\n" << out;
}

TEST(SystemOutputReducer, Du) {
    expect_summaries({
        {"the five largest, ties by input order, and every total",
         {"1.0K\t./vendor/library_a", "2.0K\t./vendor/library_b", "9.0K\t./vendor/library_c",
          "9.0K\t./vendor/library_d", "9.0K\t./vendor/library_e", "9.0K\t./vendor/library_f",
          "9.0K\t./vendor/library_g", "9.0K\t./vendor/library_h", "1.0K\t./vendor/library_i", "3.0K\ttotal",
          "1.0K\t./vendor/library_j", "1.0K\t./vendor/library_k", "1.0K\t./vendor/library_l"},
         {"du: entries=13", "1.0K\t./vendor/library_a", "2.0K\t./vendor/library_b", "9.0K\t./vendor/library_c",
          "9.0K\t./vendor/library_d", "9.0K\t./vendor/library_e", "9.0K\t./vendor/library_f",
          "9.0K\t./vendor/library_g", "… 2 du rows omitted", "3.0K\ttotal", "… 1 du row omitted",
          "1.0K\t./vendor/library_k", "1.0K\t./vendor/library_l"}},
    });
}

TEST(SystemOutputReducer, Wc) {
    expect_summaries({
        {"eight files: three, a marker of two, three, the total",
         {"  1 lib/component_part_a.c", "  2 lib/component_part_b.c", "  3 lib/component_part_c.c",
          "  4 lib/component_part_d.c", "  5 lib/component_part_e.c", "  6 lib/component_part_f.c",
          "  7 lib/component_part_g.c", "  8 lib/component_part_h.c", " 36 total"},
         {"wc: files=8", "  1 lib/component_part_a.c", "  2 lib/component_part_b.c", "  3 lib/component_part_c.c",
          "… 2 wc rows omitted", "  6 lib/component_part_f.c", "  7 lib/component_part_g.c",
          "  8 lib/component_part_h.c", " 36 total"}},
        {"only the last total is kept",
         {"1 lib/component_part_a.c", "2 lib/component_part_b.c", "3 total", "4 lib/component_part_c.c",
          "5 lib/component_part_d.c", "6 lib/component_part_e.c", "7 lib/component_part_f.c",
          "8 lib/component_part_g.c", "9 lib/component_part_h.c", "10 lib/component_part_i.c", "45 total"},
         {"wc: files=9", "1 lib/component_part_a.c", "2 lib/component_part_b.c", "… 1 wc row omitted",
          "4 lib/component_part_c.c", "… 3 wc rows omitted", "8 lib/component_part_g.c", "9 lib/component_part_h.c",
          "10 lib/component_part_i.c", "45 total"}},
    });
}

TEST(SystemOutputReducer, Ping) {
    const std::string ping = "PING 10.0.0.1 (10.0.0.1) 56(84) bytes of data.";
    auto reply = [](int seq) { return text::format("64 bytes from 10.0.0.1: icmp_seq={} ttl=64 time=0.1 ms", seq); };
    expect_summaries({
        {"first and last replies, events and statistics",
         {ping, reply(1), reply(2), reply(3), "Request timeout for icmp_seq 4", reply(5), reply(6), reply(7), reply(8),
          "", "--- 10.0.0.1 ping statistics ---", "8 packets transmitted, 7 received, 12.5% packet loss",
          "round-trip min/avg/max/stddev = 0.1/0.1/0.1/0.0 ms"},
         {"ping: replies=7 events=1", ping, reply(1), reply(2), "… 1 ping line omitted",
          "Request timeout for icmp_seq 4", "… 2 ping lines omitted", reply(7), reply(8), "… 1 ping line omitted",
          "--- 10.0.0.1 ping statistics ---", "8 packets transmitted, 7 received, 12.5% packet loss",
          "round-trip min/avg/max/stddev = 0.1/0.1/0.1/0.0 ms"}},
    });
}

TEST(SystemOutputReducer, Systemctl) {
    expect_summaries({
        {"unit, labels and alerts; other lines counted; secrets hidden",
         {"● db.service - Database", "     Loaded: loaded (/etc/systemd/system/db.service; enabled)",
          "     Active: active (running) since Sun 2026-12-06 19:58:41 UTC; 1h ago", "   Main PID: 77 (db)",
          "      Tasks: 3", "Dec 06 20:01:12 db-host postgres[77]: ready",
          "Dec 06 20:01:12 db-host postgres[77]: WARNING: slow  checkpoint",
          "Dec 06 20:01:12 db-host postgres[77]: connect  password=hunter2 refused",
          "Dec 06 20:01:12 db-host postgres[77]: ok", "Dec 06 20:01:12 db-host postgres[77]: ok again",
          "Dec 06 20:01:12 db-host postgres[77]: Failed  login"},
         {"systemctl status: lines=11 alerts=3", "● db.service - Database",
          "     Loaded: loaded (/etc/systemd/system/db.service; enabled)",
          "     Active: active (running) since Sun 2026-12-06 19:58:41 UTC; 1h ago", "   Main PID: 77 (db)",
          "… 2 status lines omitted", "Dec 06 20:01:12 db-host postgres[77]: WARNING: slow  checkpoint",
          "Dec 06 20:01:12 db-host postgres[77]: connect password=[redacted] refused", "… 2 status lines omitted",
          "Dec 06 20:01:12 db-host postgres[77]: Failed  login"}},
    });
}

TEST(SystemOutputReducer, SystemctlAlertWords) {
    // Each word, in any case, keeps its journal line and counts as an alert.
    const Texts unit = {"● db.service - Database", "     Loaded: loaded (/etc/systemd/system/db.service; enabled)",
                        "     Active: active (running) since Sun 2026-12-06 19:58:41 UTC; 1h ago",
                        "   Main PID: 77 (db)"};
    const std::string ok = "Dec 06 20:01:12 db-host postgres[77]: checkpoint complete";
    std::vector<Summary> cases;
    for (const char* word :
         {"failed", "failure", "error", "warning", "warn", "critical", "denied", "refused", "timeout"}) {
        const std::string alert = "Dec 06 20:01:12 db-host postgres[77]: replica " + text::to_upper(word) + " on 5432";
        cases.push_back({word, concat({unit, {ok, ok, alert, ok, ok, ok}}),
                         concat({{"systemctl status: lines=10 alerts=1"},
                                 unit,
                                 {"… 2 status lines omitted", alert, "… 3 status lines omitted"}})});
    }
    expect_summaries(cases);
}

TEST(SystemOutputReducer, Stat) {
    Texts in;
    for (const char* f : {"a.c", "b.c", "c.c"}) {
        const Texts block = {text::format("  File: {}", f),
                             "  Size: 1234      \tBlocks: 8          IO Block: 4096   regular file",
                             "Device: 254,0\tInode: 861         Links: 1",
                             "Access: (0644/-rw-r--r--)  Uid: (  501/   alice)   Gid: (   20/   staff)",
                             "Access: 2026-12-06 20:26:31.154396560 +0000",
                             "Modify: 2026-05-20 16:27:29.000000000 +0000",
                             "Change: 2026-05-20 16:27:29.000000000 +0000",
                             " Birth: -"};
        in.insert(in.end(), block.begin(), block.end());
    }
    const std::string line =
        " | size=1234 | mode=0644/-rw-r--r-- | owner=501/alice | group=20/staff | modify=2026-05-20 16:27:29.000000000 "
        "+0000";
    expect_summaries({{"one line per file", in, {"stat: files=3", "a.c" + line, "b.c" + line, "c.c" + line}}});
}

}  // namespace
