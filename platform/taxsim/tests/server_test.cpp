#include <gtest/gtest.h>
#include <httplib.h>

#include <cstdio>
#include <nlohmann/json.hpp>
#include <string>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/taxsim/server.h"

using qwt::taxsim::TaxSimServer;

TEST(TaxSim, AnswersHealthAndJsonErrorsOnAFreePort) {
    TaxSimServer server;
    ASSERT_TRUE(server.start(0));
    ASSERT_GT(server.port(), 0);
    httplib::Client cli("127.0.0.1", server.port());
    auto health = cli.Get("/health");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);
    EXPECT_EQ(health->body, "ok");

    httplib::Result answers[] = {cli.Get("/nothing"), cli.Post("/api/ND001", "{}", "application/json")};
    for (auto& res : answers) {
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404);
        auto j = nlohmann::json::parse(res->body);
        EXPECT_EQ(j["type"], "error");
        EXPECT_EQ(j["errorCode"], "404");
    }
    server.stop();
    EXPECT_FALSE(cli.Get("/health"));
}

TEST(TaxSim, ProgramPrintsItsPortAndServes) {
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        execl(QWT_TAXSIM_EXE, QWT_TAXSIM_EXE, "0", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    struct Server {  // stops the program whatever fails below, so no server outlives the test
        pid_t pid;
        FILE* f;
        int status = -1;
        void stop() {
            if (pid <= 0) return;
            kill(pid, SIGTERM);
            waitpid(pid, &status, 0);
            fclose(f);
            pid = 0;
        }
        ~Server() { stop(); }
    } server{pid, fdopen(out[0], "r")};
    int port = 0;
    ASSERT_EQ(std::fscanf(server.f, "PORT %d", &port), 1);
    httplib::Client cli("127.0.0.1", port);
    auto res = cli.Get("/health");
    ASSERT_TRUE(res);
    EXPECT_EQ(res->body, "ok");
    server.stop();
    EXPECT_TRUE(WIFEXITED(server.status));
    EXPECT_EQ(WEXITSTATUS(server.status), 0);
}

TEST(TaxSim, SecondBindOnTheSamePortFails) {
    TaxSimServer a;
    ASSERT_TRUE(a.start(0));
    TaxSimServer b;
    EXPECT_FALSE(b.start(a.port()));
}
