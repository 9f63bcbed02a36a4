// A program folder and data folder of the test's own, and one loopback HTTPS
// server for the suite that plays the code host (API, web, feed and raw-file
// servers under "/api", "/web", "/www" and "/raw") and any custom host:
// tests put responses on paths and count the hits.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QTimer>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "core/base.h"
#include "core/env.h"
#include "core/fs.h"
#include "core/settings.h"
#include "ide/shell/packages/package.h"
#include "tests/core/https_test_server.h"
#include "tests/temp_dir.h"
#include "tests/core/zip_writer.h"

class PackageTest : public TempFolderTest {
protected:
  static void SetUpTestSuite() {
    CertFolder = (std::filesystem::temp_directory_path() / ("tavik_package_cert_" + std::to_string(getpid()))).string() + "/";
    std::filesystem::create_directories(CertFolder);
    Server = std::make_unique<TTestHTTPSServer>(CertFolder, [](const TTestRequest& request) {
      std::lock_guard<std::mutex> guard(RoutesLock);
      ++Hits[request.Path];
      const auto route = Routes.find(request.Path);
      if (route != Routes.end()) return route->second;
      TTestResponse missing;
      missing.Status = 404;
      missing.Body = "Not Found";
      return missing;
    });
    try {
      TavikSettings();
    } catch (const std::exception&) {
      CreateTavikSettings();
    }
  }
  static void TearDownTestSuite() {
    Server.reset();
    std::filesystem::remove_all(CertFolder);
  }

  void SetUp() override {
    TempFolderTest::SetUp();
    ASSERT_TRUE(Server->Ready);
    Saved = {TavikEnv::TavikPath,   TavikEnv::IncludesPath, TavikEnv::PluginsPath, TavikEnv::ScriptsPath,
             TavikEnv::ScreenshotsPath, TavikEnv::DataPath, TavikEnv::DumpsPath,   TavikEnv::TempPath,
             TavikEnv::PackagesPath, TavikEnv::BackupsPath};
    Program = Root + "prog/";
    TavikEnv::TavikPath = Program;
    TavikEnv::IncludesPath = Program + "Includes/";
    TavikEnv::PluginsPath = Program + "Plugins/";
    TavikEnv::ScriptsPath = Program + "Scripts/";
    TavikEnv::ScreenshotsPath = Program + "Screenshots/";
    TavikEnv::DataPath = Program + "Data/";
    TavikEnv::DumpsPath = Program + "Data/Dumps/";
    TavikEnv::TempPath = Program + "Data/Temp/";
    TavikEnv::PackagesPath = Program + "Data/Packages/";
    TavikEnv::BackupsPath = Program + "Data/Backups/";
    for (const std::string* folder : {&TavikEnv::IncludesPath, &TavikEnv::PluginsPath, &TavikEnv::ScriptsPath,
                                      &TavikEnv::ScreenshotsPath, &TavikEnv::DumpsPath, &TavikEnv::TempPath,
                                      &TavikEnv::PackagesPath, &TavikEnv::BackupsPath})
      std::filesystem::create_directories(*folder);
    auto& general = TavikSettings().General;
    general.PackageAPIServer->SetValue(Server->URL("/api"));
    general.PackageWebServer->SetValue(Server->URL("/web"));
    general.PackageFeedServer->SetValue(Server->URL("/www"));
    general.PackageRawServer->SetValue(Server->URL("/raw"));
    general.PackageGithubDomain->SetValue(Server->URL("/web/").substr(8));  // "localhost:port/web/"
    general.PackageListURL->SetValue(Server->URL("/list"));
    TavikPackageCAFile = Server->Cert;
    {
      std::lock_guard<std::mutex> guard(RoutesLock);
      Routes.clear();
      Hits.clear();
    }
    OutputLineHook = [this](const std::string& line) {
      std::lock_guard<std::mutex> guard(RoutesLock);
      Output.push_back(line);
    };
  }
  void TearDown() override {
    OutputLineHook = nullptr;
    Gate = true;  // a held body still being served ends
    PackageDownloadLimits = {};
    PackageRequestsAborted = false;
    TavikPackageCAFile.clear();
    std::string* folders[] = {&TavikEnv::TavikPath,   &TavikEnv::IncludesPath, &TavikEnv::PluginsPath,
                              &TavikEnv::ScriptsPath, &TavikEnv::ScreenshotsPath, &TavikEnv::DataPath,
                              &TavikEnv::DumpsPath,   &TavikEnv::TempPath,    &TavikEnv::PackagesPath,
                              &TavikEnv::BackupsPath};
    for (size_t i = 0; i < Saved.size(); ++i) *folders[i] = Saved[i];
    TempFolderTest::TearDown();
  }

  static void Serve(const std::string& Path, int Status, const std::string& Body,
                    std::vector<std::string> Headers = {}, bool NoContentLength = false) {
    std::lock_guard<std::mutex> guard(RoutesLock);
    Routes[Path] = TTestResponse{Status, Body, std::move(Headers), NoContentLength};
  }
  static void ServeZip(const std::string& Path, const std::vector<TEntry>& Entries, const std::string& Folder) {
    MakeZip(Folder + "served.zip", Entries);
    Serve(Path, 200, TTavikFile::FileRead(Folder + "served.zip"), {"Content-Type: application/zip"});
  }
  static void Serve(const std::string& Path, TTestResponse Response) {
    std::lock_guard<std::mutex> guard(RoutesLock);
    Routes[Path] = std::move(Response);
  }
  // A zip archive whose first Held bytes come at once and the rest only
  // once Gate opens: an install that is still running when the test acts.
  static void ServeHeldZip(const std::string& Path, const std::vector<TEntry>& Entries, const std::string& Folder,
                           size_t Held = 64) {
    MakeZip(Folder + "held.zip", Entries);
    const std::string zip = TTavikFile::FileRead(Folder + "held.zip");
    Gate = false;
    TTestResponse r = RawResponse("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n"
                                  "Content-Length: " + std::to_string(zip.size()) + "\r\n\r\n" + zip.substr(0, Held));
    r.Trickle = [rest = zip.substr(Held)](std::string& Chunk) {
      if (!Gate) return true;
      Chunk = rest;
      return !Chunk.empty();
    };
    r.TrickleMs = 10;
    Serve(Path, std::move(r));
  }
  // A zip body that never ends: Chunk bytes every Ms milliseconds.
  static void ServeEndless(const std::string& Path, size_t Chunk, int Ms) {
    TTestResponse r = RawResponse("HTTP/1.1 200 OK\r\nContent-Type: application/zip\r\nConnection: close\r\n\r\n");
    r.Trickle = [Chunk](std::string& Next) {
      Next.assign(Chunk, 'z');
      return true;
    };
    r.TrickleMs = Ms;
    Serve(Path, std::move(r));
  }
  // A 200 reply whose Body comes one byte every Ms milliseconds: a source
  // that barely moves, though it would end.
  static void ServeTrickled(const std::string& Path, const std::string& Body, int Ms) {
    TTestResponse r = RawResponse("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                                  std::to_string(Body.size()) + "\r\n\r\n");
    r.Trickle = [Body, at = size_t{0}](std::string& Next) mutable {
      if (at == Body.size()) return false;
      Next = Body.substr(at++, 1);
      return true;
    };
    r.TrickleMs = Ms;
    Serve(Path, std::move(r));
  }
  // Polls Ready on the main loop every 10 ms and runs Act once when it
  // holds: for acting in the middle of something that keeps the messages
  // flowing (an install on the main thread).
  class TWhen {
  public:
    TWhen(std::function<bool()> Ready, std::function<void()> Act) {
      FTimer.setInterval(10);
      QObject::connect(&FTimer, &QTimer::timeout, [this, Ready, Act] {
        if (!Ready()) return;
        FTimer.stop();
        Act();
        Done = true;
      });
      FTimer.start();
    }
    bool Done = false;

  private:
    QTimer FTimer;
  };

  // A file with its folders.
  static void Put(const std::string& File, const std::string& Text) {
    std::filesystem::create_directories(std::filesystem::path(File).parent_path());
    ASSERT_TRUE(TTavikFile::FileWrite(File, Text)) << File;
  }
  static int HitsOf(const std::string& Path) {
    std::lock_guard<std::mutex> guard(RoutesLock);
    return Hits[Path];
  }
  static std::string URL(const std::string& Path) { return Server->URL(Path); }
  // A repository URL on the test's code host.
  static std::string RepoURL(const std::string& OwnerName) { return Server->URL("/web/" + OwnerName); }

  std::string Program;
  TStringArray Output;  // output lines written meanwhile

  static inline std::unique_ptr<TTestHTTPSServer> Server;
  static inline std::string CertFolder;
  static inline std::mutex RoutesLock;
  static inline std::map<std::string, TTestResponse> Routes;
  static inline std::map<std::string, int> Hits;
  static inline std::atomic<bool> Gate{false};

private:
  TStringArray Saved;
};
