// A private folder for one test, with the registry hives pointed into it, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "platform/base/registry.h"
#include "testsupport/environment.h"
#include "testsupport/tempfolder.h"

// Fixture base for tests that touch files, drives or the registry. A derived SetUp has to call
// this one first, because the helpers below build their paths from root_.
class PathScratch : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<testsupport::TempFolder>("qm-fs");
    root_ = folder_->path();
    machine_ = std::make_unique<testsupport::ScopedVariable>("QUILMARA_MACHINE_DIR", root_ + "/machine");
    config_ = std::make_unique<testsupport::ScopedVariable>("XDG_CONFIG_HOME", root_ + "/config");
    // Tests may change the current directory, which belongs to the whole process, so it is
    // remembered here.
    cwd_ = std::filesystem::current_path().string();
  }
  void TearDown() override {
    // Leave the scratch folder before it is deleted; otherwise the next SetUp would ask for a
    // current directory that no longer exists, and current_path would throw.
    std::filesystem::current_path(cwd_);
    // The variables point into the folder, so they are let go before it.
    config_.reset();
    machine_.reset();
    folder_.reset();
  }

  // Creates a file (and its folders) under the scratch folder; `relative` uses '/'.
  std::string MakeFile(const std::string& relative, const std::string& content = "x") {
    std::string path = root_ + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so the content is on disk before
    // the path is returned.
    std::ofstream(path, std::ios::binary) << content;
    return path;
  }
  std::string MakeFolder(const std::string& relative) {
    std::string path = root_ + "/" + relative;
    std::filesystem::create_directories(path);
    return path;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as an
    // empty string.
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Maps a drive letter or "server\share" to a folder under the scratch folder.
  void MapDrive(const char* letter, const std::string& relative) { SetTable("System\\Quilmara\\Drives", letter, relative); }
  void MapShare(const char* share, const std::string& relative) { SetTable("System\\Quilmara\\Shares", share, relative); }

  std::string root_;

 private:
  // A failed ASSERT returns from this helper alone; the test that called it runs on, marked as
  // failed.
  void SetTable(const char* key, const char* name, const std::string& relative) {
    HKEY table;
    // Opens the key if it exists and creates it otherwise, so several mappings can share one
    // table.
    ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &table, nullptr),
              ERROR_SUCCESS);
    std::string folder = root_ + "/" + relative;
    // The stored size includes the terminating null, as REG_SZ data requires.
    ASSERT_EQ(RegSetValueEx(table, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(folder.c_str()),
                            static_cast<DWORD>(folder.size() + 1)),
              ERROR_SUCCESS);
    RegCloseKey(table);
  }
  std::unique_ptr<testsupport::TempFolder> folder_;
  std::unique_ptr<testsupport::ScopedVariable> machine_, config_;
  std::string cwd_;
};
