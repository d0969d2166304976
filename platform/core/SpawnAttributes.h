#pragma once

#include <spawn.h>

// Owns a posix_spawn attribute object, destroyed when it goes out of scope.
class SpawnAttributes {
 public:
  SpawnAttributes() { posix_spawnattr_init(&m_attr); }
  SpawnAttributes(const SpawnAttributes&) = delete;
  SpawnAttributes& operator=(const SpawnAttributes&) = delete;
  ~SpawnAttributes() { posix_spawnattr_destroy(&m_attr); }
  posix_spawnattr_t* Get() { return &m_attr; }

 private:
  posix_spawnattr_t m_attr;
};

// Owns a posix_spawn file-actions object, destroyed when it goes out of scope.
class SpawnFileActions {
 public:
  SpawnFileActions() { posix_spawn_file_actions_init(&m_actions); }
  SpawnFileActions(const SpawnFileActions&) = delete;
  SpawnFileActions& operator=(const SpawnFileActions&) = delete;
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&m_actions); }
  posix_spawn_file_actions_t* Get() { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions;
};
