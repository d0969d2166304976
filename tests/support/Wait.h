#pragma once

#include <chrono>
#include <functional>
#include <string>

// Polls condition until it holds or the deadline passes; returns whether it held.
bool WaitUntil(const std::function<bool()>& condition,
               std::chrono::milliseconds deadline = std::chrono::seconds(10));

// Reads the whole file into content; false when it cannot be opened.
bool ReadWholeFile(const std::string& path, std::string& content);

// Replaces the file's content with content; throws when it cannot be written.
void WriteWholeFile(const std::string& path, const std::string& content);
