/*
 * Keeps a map of ints and strings in memory and mirrors it to one checksummed binary file. Opening
 * reads and decodes the whole file; content that cannot be used is renamed aside and the store
 * starts empty. Each setter or delete that really changes the map encodes all of it again and
 * replaces the file through a temporary one. Reads are served from memory alone, and write
 * failures are logged rather than returned. The free functions at the end choose the directory and
 * file that a store is opened on.
 */
#include "engine/core/Settings.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <system_error>

#include "engine/core/Log.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// File layout, all integers little-endian:
//   "BLPF"  u32 version  u32 recordCount  records...  u32 crc32(everything before it)
// record: u8 type (1 int, 2 string)  u32 keyLength  key  then i32 for ints or u32 length + bytes
// for strings. Lengths instead of separators let keys and strings hold any bytes.
constexpr std::array<char, 4> kMagic{'B', 'L', 'P', 'F'};
constexpr uint32_t kVersion = 1;
constexpr uint8_t kIntRecord = 1;
constexpr uint8_t kStringRecord = 2;
// A profile holds a few dozen keys; anything this large is not one of ours.
constexpr off_t kMaxFileSize = 64 * 1024 * 1024;

// Standard reflected CRC-32, one table lookup per byte; the table is built on the first call. The
// text 123456789 gives 0xcbf43926, which is a quick test after any change here.
uint32_t crc32(std::string_view bytes) {
  static const auto table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  uint32_t c = 0xffffffffu;
  for (char b : bytes) c = table[(c ^ static_cast<uint8_t>(b)) & 0xff] ^ (c >> 8);
  return c ^ 0xffffffffu;
}

// Shifts instead of copying memory, so the file is the same on any byte order: 0x01020304 is
// written as 04 03 02 01.
void putU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xff);
}

void putBytes(std::string& out, std::string_view bytes) {
  putU32(out, static_cast<uint32_t>(bytes.size()));
  out.append(bytes);
}

// Reads the encoded store front to back; every read checks the bounds first.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  bool u8(uint8_t& v) {
    if (bytes_.size() < 1) return false;
    v = static_cast<uint8_t>(bytes_[0]);
    bytes_.remove_prefix(1);
    return true;
  }
  bool u32(uint32_t& v) {
    if (bytes_.size() < 4) return false;
    v = 0;
    // The cast to uint8_t comes first because char may be signed: a byte of 0x80 would otherwise
    // widen to 0xffffff80 and spoil the higher bytes.
    for (int i = 0; i < 4; ++i) v |= uint32_t{static_cast<uint8_t>(bytes_[i])} << (8 * i);
    bytes_.remove_prefix(4);
    return true;
  }
  // The length is compared with what remains before anything is allocated, so a corrupt length
  // cannot cause a huge allocation. On failure the length itself may already be consumed, so the
  // caller has to give up.
  bool bytes(std::string& v) {
    uint32_t length = 0;
    if (!u32(length) || bytes_.size() < length) return false;
    v.assign(bytes_.substr(0, length));
    bytes_.remove_prefix(length);
    return true;
  }
  bool done() const { return bytes_.empty(); }

 private:
  std::string_view bytes_;
};

using Store = std::map<std::string, std::variant<int, std::string>, std::less<>>;

// The map iterates in key order, so equal stores encode to equal bytes. An empty store takes 16
// bytes: magic, version, count and checksum, four each.
std::string encode(const Store& values) {
  std::string out(kMagic.begin(), kMagic.end());
  putU32(out, kVersion);
  putU32(out, static_cast<uint32_t>(values.size()));
  for (const auto& [key, value] : values) {
    if (const int* i = std::get_if<int>(&value)) {
      out += static_cast<char>(kIntRecord);
      putBytes(out, key);
      putU32(out, static_cast<uint32_t>(*i));
    } else {
      out += static_cast<char>(kStringRecord);
      putBytes(out, key);
      putBytes(out, std::get<std::string>(value));
    }
  }
  // The checksum is computed before putU32 appends it, so it covers everything except itself.
  putU32(out, crc32(out));
  return out;
}

// Fills values from bytes, or returns why the bytes are not a profile.
std::optional<std::string> decode(std::string_view bytes, Store& values) {
  // Magic plus version, count and checksum make 16 bytes, the size of an empty store. Past this
  // check the reads of version and count below cannot fail, which is why their results are
  // ignored.
  if (bytes.size() < kMagic.size() + 12) return "too short";
  if (bytes.substr(0, kMagic.size()) != std::string_view(kMagic.data(), kMagic.size())) {
    return "bad magic";
  }
  uint32_t storedCrc = 0;
  Reader(bytes.substr(bytes.size() - 4)).u32(storedCrc);
  const std::string_view body = bytes.substr(0, bytes.size() - 4);
  // Checked before parsing, so ordinary damage is reported as a bad checksum and not as some odd
  // record error.
  if (crc32(body) != storedCrc) return "bad checksum";

  Reader in(body.substr(kMagic.size()));
  uint32_t version = 0;
  uint32_t count = 0;
  in.u32(version);
  if (version != kVersion) return "unsupported version " + std::to_string(version);
  in.u32(count);
  // The count only bounds the loop and reserves nothing; one that is too large ends in a truncated
  // record, one that is too small in trailing bytes.
  for (uint32_t n = 0; n < count; ++n) {
    uint8_t type = 0;
    std::string key;
    if (!in.u8(type) || !in.bytes(key)) return "truncated record";
    // emplace would silently keep the first value, so a repeated key is rejected explicitly.
    if (values.count(key) != 0) return "duplicate key";
    if (type == kIntRecord) {
      uint32_t raw = 0;
      if (!in.u32(raw)) return "truncated record";
      // Undoes the cast in encode: -1 is stored as 0xffffffff and comes back as -1.
      values.emplace(std::move(key), static_cast<int>(raw));
    } else if (type == kStringRecord) {
      std::string text;
      if (!in.bytes(text)) return "truncated record";
      values.emplace(std::move(key), std::move(text));
    } else {
      return "unknown record type " + std::to_string(type);
    }
  }
  if (!in.done()) return "trailing bytes";
  return std::nullopt;
}

std::string errnoText() { return std::error_code(errno, std::generic_category()).message(); }

// Owns one descriptor, or none when negative, so a failed open can be wrapped directly. Copying is
// disabled because two owners would close the same number twice.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now so that a failing close (late write-back errors) is seen.
  bool close() {
    const int fd = fd_;
    // Cleared before closing, whatever the result: the destructor must not close a number that may
    // already belong to another open file.
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

enum class ReadResult { Ok, Missing, Unreadable };

// Missing and Unreadable are kept apart because load treats the first as a fresh start and moves
// the file aside for the second. why is set only for Unreadable.
ReadResult readFile(const fs::path& file, std::string& bytes, std::string& why) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer, and O_NOCTTY keeps a
  // terminal from becoming the controlling one. The type is then checked on the open descriptor,
  // so it describes the very file that gets read.
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (fd.get() < 0) {
    // ENOTDIR: a parent is a plain file, so no profile can exist there either.
    if (errno == ENOENT || errno == ENOTDIR) return ReadResult::Missing;
    why = errnoText();
    return ReadResult::Unreadable;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    why = errnoText();
    return ReadResult::Unreadable;
  }
  if (!S_ISREG(st.st_mode)) {
    why = "not a regular file";
    return ReadResult::Unreadable;
  }
  if (st.st_size > kMaxFileSize) {
    why = "too large";
    return ReadResult::Unreadable;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd.get(), bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = errnoText();
      return ReadResult::Unreadable;
    }
    // The file shrank after fstat. The resize below drops the unread tail and decode judges what
    // is left.
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return ReadResult::Ok;
}

std::string utcStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm parts{};
  gmtime_r(&now, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

// Renames the file (or whatever sits at its path) to a name that is not taken yet; never deletes.
std::optional<fs::path> moveAside(const fs::path& file, std::string& why) {
  const std::string base = file.string() + ".broken-" + utcStamp();
  for (int n = 1; n < 1000; ++n) {
    // The first try has no number, later ones end in -2 up to -999, for several broken files
    // within one second.
    fs::path target = n == 1 ? fs::path(base) : fs::path(base + "-" + std::to_string(n));
    std::error_code ec;
    // rename would replace an existing file, so taken names are skipped. symlink_status does not
    // follow links, so a dangling link counts as taken too.
    if (fs::exists(fs::symlink_status(target, ec))) continue;
    if (::rename(file.c_str(), target.c_str()) == 0) return target;
    why = errnoText();
    return std::nullopt;
  }
  why = "no free name";
  return std::nullopt;
}

// write may accept only part of the data, so the loop goes on with the rest. On false, errno holds
// the reason for the caller's message.
bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes sets no errno, so one is supplied to keep the message from showing a
    // stale error.
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Temporary file in the same directory, flushed, then renamed over the old file, then the
// directory flushed so the rename itself survives a power cut.
std::optional<std::string> writeAtomically(const fs::path& file, std::string_view bytes) {
  const fs::path temp = file.string() + ".tmp";
  // What a kill or a player left at the temporary name goes first, and the file is made anew:
  // writing through a link there would change some other file.
  ::unlink(temp.c_str());
  Fd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0600));
  if (fd.get() < 0) return "cannot create " + temp.string() + ": " + errnoText();
  const auto fail = [&](std::string what) {
    // The text is built before the unlink, which could overwrite errno.
    std::string text = what + " " + temp.string() + ": " + errnoText();
    ::unlink(temp.c_str());
    return text;
  };
  if (!writeAll(fd.get(), bytes)) return fail("cannot write");
  // The data must be on disk before the rename. Otherwise a power cut could keep the new name but
  // lose the contents, with the old profile already gone.
  if (::fsync(fd.get()) != 0) return fail("cannot flush");
  if (!fd.close()) return fail("cannot close");
  if (::rename(temp.c_str(), file.c_str()) != 0) return fail("cannot rename");
  fs::path dir = file.parent_path();
  // A bare file name has no parent path; its directory is the working directory.
  if (dir.empty()) dir = ".";
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  // Only a warning, because the rename has already succeeded and the new profile is in place.
  if (dirFd.get() < 0 || ::fsync(dirFd.get()) != 0) {
    log::warning("profile " + file.string() + " saved but its directory was not flushed: " +
                 errnoText());
  }
  return std::nullopt;
}

// A variable that is set but empty counts as unset. The value is copied because a later change of
// the environment may invalidate the pointer.
std::optional<std::string> envValue(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

}  // namespace

std::unique_ptr<Settings> Settings::inMemory() {
  return std::unique_ptr<Settings>(new Settings(fs::path()));
}

std::unique_ptr<Settings> Settings::openFile(const fs::path& file) {
  std::unique_ptr<Settings> settings(new Settings(file));
  settings->load();
  return settings;
}

// A missing file and a good one return from inside the switch. Whatever leaves it by break has its
// reason in why and goes on to the move aside.
void Settings::load() {
  std::string bytes;
  std::string why;
  switch (readFile(file_, bytes, why)) {
    case ReadResult::Missing: return;
    case ReadResult::Ok:
      if (auto bad = decode(bytes, values_)) {
        why = *bad;
        break;
      }
      return;
    case ReadResult::Unreadable: break;
  }
  // decode inserts records as it reads them, so those before the bad one are still here and must
  // go.
  values_.clear();
  std::string moveWhy;
  const auto aside = moveAside(file_, moveWhy);
  log::error("profile " + file_.string() + " is unreadable (" + why + "); " +
             (aside ? "moved aside to " + aside->string() : "could not move it aside: " + moveWhy) +
             "; starting with an empty profile");
}

// An empty path marks an in-memory store. After a failed write the values stay in memory, and
// since the whole map is written each time, the next successful save includes them.
void Settings::save() const {
  if (file_.empty()) return;
  if (auto failure = writeAtomically(file_, encode(values_))) {
    log::error("profile not saved: " + *failure);
  }
}

// Writing an equal value returns early and spares a full rewrite with its flushes. The comparison
// includes the type, so replacing the int 1 with the string 1 is a change and is saved.
void Settings::put(std::string_view key, Value value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), std::move(value));
  } else if (it->second == value) {
    return;
  } else {
    it->second = std::move(value);
  }
  save();
}

// Nothing is converted: if the key holds a string, even one like 7, the fallback is returned.
// getString treats ints the same way.
int Settings::getInt(std::string_view key, int fallback) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : fallback;
}

void Settings::setInt(std::string_view key, int value) { put(key, value); }

std::string Settings::getString(std::string_view key, std::string_view fallback) const {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::string(fallback);
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : std::string(fallback);
}

void Settings::setString(std::string_view key, std::string_view value) {
  put(key, std::string(value));
}

bool Settings::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Settings::deleteKey(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  save();
}

void Settings::deleteAll() {
  if (values_.empty()) return;
  values_.clear();
  save();
}

// The first source that gives a value wins. The directory is only named here; profileFile creates
// it.
fs::path resolveDataDir(std::optional<std::string> cliDataDir) {
  if (cliDataDir && !cliDataDir->empty()) return fs::path(*cliDataDir);
  if (auto dir = envValue("BLEEDOUT_DATA_DIR")) return fs::path(*dir);
  // Relative values of XDG_DATA_HOME are invalid and ignored.
  if (auto xdg = envValue("XDG_DATA_HOME"); xdg && fs::path(*xdg).is_absolute()) {
    return fs::path(*xdg) / "bleedout";
  }
  std::optional<std::string> home = envValue("HOME");
  if (!home) {
    // With HOME unset, the user database is asked. Its entry lives in storage that later calls may
    // reuse, so the path is copied into home at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir) {
      home = entry->pw_dir;
    }
  }
  if (!home) {
    log::warning("no home directory; keeping the profile in the working directory");
    return fs::path("bleedout-data");
  }
  return fs::path(*home) / ".local" / "share" / "bleedout";
}

// Any negative index means the single client and uses dataDir itself; index 0 already gets its own
// client-0 directory.
fs::path profileFile(const fs::path& dataDir, int clientIndex) {
  const fs::path dir =
      clientIndex < 0 ? dataDir : dataDir / ("client-" + std::to_string(clientIndex));
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) log::error("cannot create data directory " + dir.string() + ": " + ec.message());
  return dir / "profile.dat";
}

}  // namespace engine
