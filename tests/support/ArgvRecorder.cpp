// Records the arguments it was started with, so that tests can see exactly
// what a started program received. Each argument is written followed by a
// NUL byte into "argv.rec" next to this executable; the file is written under
// a temporary name and renamed, so a reader sees all of it or nothing.
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  std::string self(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", self.data(), self.size());
  if (length <= 0) return 1;
  self.resize(static_cast<std::size_t>(length));
  const std::string dir = self.substr(0, self.rfind('/'));
  const std::string temp = dir + "/argv.rec.tmp";
  const std::string final = dir + "/argv.rec";

  std::FILE* out = std::fopen(temp.c_str(), "wb");
  if (!out) return 1;
  for (int i = 0; i < argc; ++i) std::fwrite(argv[i], 1, std::string(argv[i]).size() + 1, out);
  if (std::fclose(out) != 0) return 1;
  return std::rename(temp.c_str(), final.c_str()) == 0 ? 0 : 1;
}
