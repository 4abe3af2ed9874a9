// The stand-in print server: answers the client frameworks' calls from a
// description file and can be told to misbehave.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace vyrelsim {

struct TrayRecord {
  int32_t maxCapacity = 0;
  int32_t currentLevel = 0;
  std::vector<std::string> media;  // media name first, then media type; empty: no name
};

struct Device {
  std::string prettyName;
  std::map<std::string, std::vector<std::string>> attributes;  // key -> values, as texts
  std::vector<TrayRecord> trayRecords;
  std::optional<std::string> statusMessage;
  std::optional<std::string> alertMessage;
};

struct ColorKeyword {
  std::string keyword;
  std::optional<std::string> defaultValue;
  std::vector<std::string> values;
};

struct LocalizedText {
  std::optional<std::string> context;
  std::string text;
  std::string value;
  std::string locale;  // empty: every locale
};

struct DeviceLink {
  std::string source, destination, name;  // profile ids, link name
};

// Misbehaviour, by call name ("*" stands for every call).
struct Faults {
  bool refuseConnections = false;
  std::map<std::string, int> fail;   // answer this status instead
  std::map<std::string, int> delayMs;
  std::set<std::string> closeMidAnswer;
  std::set<std::string> garbage;
};

// What the server lets its clients take. A long-running server must not
// grow without end, nor let stalled or surplus connections hold a thread
// and a descriptor each.
struct Limits {
  size_t requestLogBytes = 16 * 1024 * 1024;  // the oldest requests go first
  int maxConnections = 256;                   // open at once; more are refused
  int idleTimeoutMs = 5 * 60 * 1000;          // without a whole request: closed
};

// Texts are held in Mac Roman, as the frameworks hand them out.
struct Description {
  std::vector<std::pair<std::string, std::string>> features;
  std::optional<std::string> defaultLocale, defaultEncoding;
  std::vector<std::string> locales, encodings;
  std::vector<Device> devices;
  std::vector<ColorKeyword> colorSettings;
  std::optional<std::string> mixedMediaDefault;
  std::vector<LocalizedText> localization;
  std::vector<std::pair<std::string, std::string>> profiles;  // description -> id
  std::vector<DeviceLink> deviceLinks;
  int32_t jobs = 0;
  Faults faults;
  Limits limits;
};

// The description file is an XML property list; false with a message when it is unusable.
bool ParseDescription(const std::string& xml, Description* out, std::string* error);
bool LoadDescription(const std::string& path, Description* out, std::string* error);

class Server {
 public:
  explicit Server(Description description);
  ~Server();
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on 127.0.0.1; port 0 picks a free one (see Port()).
  bool Start(uint16_t port, std::string* error = nullptr);
  uint16_t Port() const { return port_; }
  // Closes every connection and joins every thread.
  void Stop();

  void SetRefuseConnections(bool on);
  void SetFailCall(const std::string& call, int status);  // status 0 removes it
  void SetDelayCall(const std::string& call, int ms);     // 0 removes it
  void SetCloseMidAnswer(const std::string& call, bool on);
  void SetGarbageAnswer(const std::string& call, bool on);
  void ClearFaults();

  // A long-running server keeps only this many requests in its log, and
  // only as many as fit in the description's requestLogBytes.
  static constexpr size_t kMaxLogged = 100000;

  // Call names in the order the requests arrived, over every connection.
  std::vector<std::string> RequestLog() const;
  // The same requests with their arguments (texts as sent, integers in decimal).
  struct Request {
    std::string call;
    std::map<std::string, std::string> args;
  };
  std::vector<Request> Requests() const;
  void ClearRequestLog();
  // Connections accepted so far (refused ones included).
  int AcceptedConnections() const { return accepted_.load(); }

  // Changes what the server answers from now on.
  void EditDescription(const std::function<void(Description&)>& edit);

 struct Client;  // one connection's sessions

 private:
  void AcceptLoop();
  void Serve(std::shared_ptr<Client> client);
  bool SleepInterruptibly(int ms);
  // Adds a request to the log, dropping the oldest ones to keep within the
  // limits. Lock held.
  void Log(Request request);

  mutable std::mutex mutex_;  // description, log, clients
  Description description_;
  std::deque<Request> log_;  // the newest requests
  size_t logBytes_ = 0;      // what log_ holds, as counted by Log
  // Each connection with its thread; finished ones are joined as new ones come.
  std::vector<std::pair<std::shared_ptr<Client>, std::thread>> clients_;
  std::thread acceptThread_;
  int listenFd_ = -1;
  uint16_t port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> accepted_{0};
  std::condition_variable wake_;
};

}  // namespace vyrelsim
