#include "main/demo_server.hpp"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace kribble {

namespace {

namespace fs = std::filesystem;

// The largest piece one call of the file route's provider sends. It also sets the length of a
// pause: at 1048576 bytes a second, 16384 bytes wait 15625 microseconds.
constexpr size_t kChunk = 16 * 1024;

// Every segment must be a plain name: no "..", no empty or hidden tricks, no backslashes.
bool IsSafeRelativePath(std::string_view path) {
  if (path.empty() || path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos)
    return false;
  size_t start = 0;
  // The bound includes path.size() so that a trailing slash is seen: for "a/" the last round
  // starts at 2, finds an empty segment and refuses the path.
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    std::string_view segment = path.substr(start, end - start);
    if (segment.empty() || segment == "." || segment == "..") return false;
    start = end + 1;
  }
  return true;
}

// httplib's own pool, but a worker is started only when a connection finds none idle: the demo
// server serves as many connections at once, and a start that asks nothing of it starts no thread.
class OnDemandThreadPool final : public httplib::TaskQueue {
 public:
  explicit OnDemandThreadPool(size_t limit) : limit_(std::max<size_t>(limit, 1)) {}
  ~OnDemandThreadPool() override = default;

  void enqueue(std::function<void()> job) override {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(std::move(job));
      // A woken worker counts as idle until it has the lock again, so the test compares with the
      // number of queued jobs, not with zero. With one idle worker and one job still queued, a
      // second job gives 1 < 2 and starts a thread. At the limit, jobs wait in the queue.
      if (idle_ < jobs_.size() && workers_.size() < limit_) workers_.emplace_back([this] { Work(); });
    }
    wake_.notify_one();
  }

  void shutdown() override {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    // Joined without holding the lock, because a worker needs it to wake and leave.
    for (auto& worker : workers_) worker.join();
  }

 private:
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return !jobs_.empty() || stopping_; });
      --idle_;
      // Reached with no job only when stopping, so jobs still queued at shutdown are run before
      // the workers leave.
      if (jobs_.empty()) return;
      std::function<void()> job = std::move(jobs_.front());
      jobs_.pop_front();
      // The job runs unlocked; otherwise connections would be served one at a time and enqueue
      // would block meanwhile.
      lock.unlock();
      job();
      lock.lock();
    }
  }

  const size_t limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> workers_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

std::string ContentTypeOf(const fs::path& file) {
  std::string ext = file.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".json") return "application/json";
  if (ext == ".mp4") return "video/mp4";
  if (ext == ".txt") return "text/plain; charset=utf-8";
  if (ext == ".html") return "text/html; charset=utf-8";
  return "application/octet-stream";
}

}  // namespace

DemoServer::DemoServer(std::string demoDir) : DemoServer(std::move(demoDir), Options{}) {}

DemoServer::DemoServer(std::string demoDir, Options options)
    : demoDir_(std::move(demoDir)), options_(options), server_(std::make_unique<httplib::Server>()) {
  // httplib takes ownership of the pool returned here.
  server_->new_task_queue = [] { return new OnDemandThreadPool(CPPHTTPLIB_THREAD_POOL_COUNT); };
  server_->set_keep_alive_timeout(options_.keepAliveSeconds);
}

// Destroying a joinable std::thread ends the program, and the thread uses this object's members,
// so it is joined first.
DemoServer::~DemoServer() { Stop(); }

std::string DemoServer::DefaultDemoDir() { return KRIBBLE_SOURCE_DIR "/assets/demo"; }

void DemoServer::AddRoutes(std::function<void(httplib::Server&)> add) {
  // Once the thread serves requests, adding a handler would change httplib's route table while it
  // is being read.
  assert(!running() && "routes are added before the demo server starts");
  routes_.push_back(std::move(add));
}

void DemoServer::AddFileRoute() {
  std::error_code ec;
  const fs::path root = fs::weakly_canonical(demoDir_, ec);
  const size_t rate = options_.bytesPerSecond;
  server_->Get(R"(/files/(.+))", [root, rate](const httplib::Request& request, httplib::Response& response) {
    const std::string relative = request.matches[1];
    std::error_code error;
    fs::path file = fs::weakly_canonical(root / relative, error);
    // The canonical path must stay inside the folder, also through symbolic links.
    auto [rootEnd, fileIt] = std::mismatch(root.begin(), root.end(), file.begin(), file.end());
    // Paths are compared component by component, so a folder "demo-old" beside "demo" does not
    // count as inside it.
    if (!IsSafeRelativePath(relative) || error || rootEnd != root.end() || !fs::is_regular_file(file, error)) {
      response.status = 404;
      response.set_content("not found", "text/plain");
      return;
    }
    std::ifstream in(file, std::ios::binary);
    // Shared, because the provider below still reads the bytes after this handler has returned.
    auto bytes = std::make_shared<std::string>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      response.status = 500;
      response.set_content("cannot read the file", "text/plain");
      return;
    }
    response.set_content_provider(bytes->size(), ContentTypeOf(file),
                                  [bytes, rate](size_t offset, size_t length, httplib::DataSink& sink) {
                                    const size_t n = std::min(length, kChunk);
                                    if (rate > 0) {
                                      std::this_thread::sleep_for(std::chrono::microseconds(n * 1000000 / rate));
                                    }
                                    return sink.write(bytes->data() + offset, n);
                                  });
  });
}

Result<std::string> DemoServer::Start() {
  if (running()) return baseUrl_;
  for (auto& add : routes_) add(*server_);
  AddFileRoute();
  const int port = server_->bind_to_any_port("127.0.0.1");
  if (port <= 0) return Error{"the demo server could not bind a port on 127.0.0.1"};
  baseUrl_ = "http://127.0.0.1:" + std::to_string(port);
  // Cleared before the thread exists, since the thread may set it at once if listening fails.
  listenEnded_ = false;
  thread_ = std::thread([this] {
    server_->listen_after_bind();
    listenEnded_ = true;
  });
  // The socket listens already: a request sent right away waits in its queue until the thread
  // accepts it, so the start need not wait for the thread.
  return baseUrl_;
}

void DemoServer::Stop() {
  if (!thread_.joinable()) return;
  // stop() reaches only a server that has begun listening; one told before that would listen on.
  while (!server_->is_running() && !listenEnded_) std::this_thread::sleep_for(std::chrono::microseconds(50));
  server_->stop();
  thread_.join();
}

}  // namespace kribble
