#include "lobby/redis_connection.h"

#include <boost/asio/posix/stream_descriptor.hpp>
#include <boost/asio/post.hpp>

namespace lobby {

// What watches one context's socket. Asio's waits hold it, so that a wait
// that ends after the context is gone finds it still there, and no context.
struct RedisConnection::Watch : std::enable_shared_from_this<Watch> {
  explicit Watch(boost::asio::any_io_executor executor) : descriptor(std::move(executor)) {}

  void arm_read() {
    if (reading || !want_read || context == nullptr) return;
    reading = true;
    descriptor.async_wait(boost::asio::posix::descriptor_base::wait_read,
                          [self = shared_from_this()](boost::system::error_code error) {
                            self->reading = false;
                            if (error || self->context == nullptr || !self->want_read) return;
                            redisAsyncHandleRead(self->context);
                            self->arm_read();
                          });
  }

  void arm_write() {
    if (writing || !want_write || context == nullptr) return;
    writing = true;
    descriptor.async_wait(boost::asio::posix::descriptor_base::wait_write,
                          [self = shared_from_this()](boost::system::error_code error) {
                            self->writing = false;
                            if (error || self->context == nullptr || !self->want_write) return;
                            redisAsyncHandleWrite(self->context);
                            self->arm_write();
                          });
  }

  // hiredis's hooks, `data` being the Watch.
  static void add_read(void* data) {
    auto* watch = static_cast<Watch*>(data);
    watch->want_read = true;
    watch->arm_read();
  }
  static void del_read(void* data) { static_cast<Watch*>(data)->want_read = false; }
  static void add_write(void* data) {
    auto* watch = static_cast<Watch*>(data);
    watch->want_write = true;
    watch->arm_write();
  }
  static void del_write(void* data) { static_cast<Watch*>(data)->want_write = false; }
  // The context is being freed: hiredis closes the socket itself.
  static void cleanup(void* data) {
    auto* watch = static_cast<Watch*>(data);
    watch->context = nullptr;
    watch->want_read = watch->want_write = false;
    // Ends the waits (operation_aborted) without closing the descriptor.
    (void)watch->descriptor.release();
  }

  redisAsyncContext* context = nullptr;
  boost::asio::posix::stream_descriptor descriptor;
  bool want_read = false;
  bool want_write = false;
  bool reading = false;
  bool writing = false;
};

struct RedisConnection::Pending {
  Reply done;
};

RedisConnection::RedisConnection(boost::asio::any_io_executor executor, RedisAddress address,
                                 std::string password, std::chrono::milliseconds reply_time)
    : executor_(executor),
      address_(std::move(address)),
      password_(std::move(password)),
      reply_time_(reply_time),
      resolver_(executor),
      watchdog_(executor) {}

RedisConnection::~RedisConnection() {
  lost_ = nullptr;
  connecting_ = nullptr;
  close();
}

void RedisConnection::connect(Done done) {
  close();
  connecting_ = std::move(done);
  failure_.clear();
  // The whole connection, the name included, within the reply time.
  watchdog_.expires_after(reply_time_);
  watchdog_.async_wait([this](boost::system::error_code error) {
    if (error || !connecting_) return;
    failure_ = "no answer within " + std::to_string(reply_time_.count()) + " ms";
    resolver_.cancel();
    drop("");
    ready(failure_);
  });
  if (!address_.socket.empty()) return start(redisAsyncConnectUnix(address_.socket.c_str()));
  resolver_.async_resolve(
      address_.host, std::to_string(address_.port),
      [this](boost::system::error_code error, boost::asio::ip::tcp::resolver::results_type found) {
        if (error == boost::asio::error::operation_aborted) return;
        if (error || found.empty()) {
          return ready("cannot resolve " + address_.host + ": " + error.message());
        }
        const auto endpoint = found.begin()->endpoint();
        start(redisAsyncConnect(endpoint.address().to_string().c_str(), endpoint.port()));
      });
}

void RedisConnection::start(redisAsyncContext* context) {
  if (context == nullptr) return ready("out of memory");
  if (context->err != 0) {
    std::string problem = context->errstr;
    redisAsyncFree(context);
    return ready(problem);
  }
  watch_ = std::make_shared<Watch>(executor_);
  watch_->context = context;
  boost::system::error_code error;
  watch_->descriptor.assign(context->c.fd, error);
  if (error) {
    watch_->context = nullptr;
    redisAsyncFree(context);
    return ready("cannot watch the socket: " + error.message());
  }
  context_ = context;
  context->data = this;
  context->ev.data = watch_.get();
  context->ev.addRead = Watch::add_read;
  context->ev.delRead = Watch::del_read;
  context->ev.addWrite = Watch::add_write;
  context->ev.delWrite = Watch::del_write;
  context->ev.cleanup = Watch::cleanup;
  redisAsyncSetConnectCallback(context, on_connect);
  redisAsyncSetDisconnectCallback(context, on_disconnect);

  // Redis answers each in turn; the last answer says the connection is ready.
  auto check = [this](const redisReply* reply) -> bool {
    if (reply == nullptr) {
      ready(failure_.empty() ? "the connection closed" : failure_);
      return false;
    }
    if (reply->type == REDIS_REPLY_ERROR) {
      const std::string text(reply->str, std::min<std::size_t>(reply->len, 120));
      drop("");
      ready("Redis refused: " + text);
      return false;
    }
    return true;
  };
  if (!password_.empty()) {
    command({"AUTH", password_}, [check](const redisReply* reply) { check(reply); });
  }
  if (address_.database != 0) {
    command({"SELECT", std::to_string(address_.database)},
            [check](const redisReply* reply) { check(reply); });
  }
  command({"PING"}, [this, check](const redisReply* reply) {
    if (check(reply) && connecting_) ready("");
  });
}

void RedisConnection::ready(std::string problem) {
  if (!connecting_) return;
  ready_ = problem.empty();
  if (ready_) watch_replies();
  std::exchange(connecting_, nullptr)(std::move(problem));
}

void RedisConnection::watch_replies() {
  watchdog_.expires_after(reply_time_ / 4);
  watchdog_.async_wait([this](boost::system::error_code error) {
    if (error || context_ == nullptr) return;
    if (!waiting_.empty() && std::chrono::steady_clock::now() - waiting_.front() > reply_time_) {
      return drop("no reply within " + std::to_string(reply_time_.count()) + " ms");
    }
    watch_replies();
  });
}

void RedisConnection::on_connect(const redisAsyncContext* context, int status) {
  auto* self = static_cast<RedisConnection*>(context->data);
  if (self == nullptr || status == REDIS_OK) return;
  // hiredis frees the context after this; the commands waiting get null.
  self->failure_ = context->errstr;
  self->context_ = nullptr;
}

void RedisConnection::on_disconnect(const redisAsyncContext* context, int) {
  auto* self = static_cast<RedisConnection*>(context->data);
  if (self == nullptr) return;  // closed on purpose
  const std::string reason = context->err != 0 ? context->errstr : "Redis closed the connection";
  self->context_ = nullptr;
  self->ready_ = false;
  self->waiting_.clear();
  self->watchdog_.cancel();
  if (self->connecting_) return self->ready(reason);
  if (self->lost_) self->lost_(reason);
}

void RedisConnection::on_reply(redisAsyncContext* context, void* reply, void* data) {
  std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
  auto* self = static_cast<RedisConnection*>(context->data);
  if (reply != nullptr && self != nullptr && !self->waiting_.empty()) {
    self->waiting_.pop_front();
  }
  pending->done(static_cast<const redisReply*>(reply));
}

void RedisConnection::fail_later(Reply done) {
  boost::asio::post(executor_, [done = std::move(done)] { done(nullptr); });
}

void RedisConnection::command(const std::vector<std::string>& words, Reply done) {
  if (context_ == nullptr) return fail_later(std::move(done));
  std::vector<const char*> argv;
  std::vector<std::size_t> lengths;
  for (const std::string& word : words) {
    argv.push_back(word.data());
    lengths.push_back(word.size());
  }
  auto pending = std::make_unique<Pending>(Pending{std::move(done)});
  const int sent =
      redisAsyncCommandArgv(context_, on_reply, pending.get(), static_cast<int>(argv.size()),
                            argv.data(), lengths.data());
  if (sent != REDIS_OK) return fail_later(std::move(pending->done));
  (void)pending.release();
  waiting_.push_back(std::chrono::steady_clock::now());
}

void RedisConnection::on_message(redisAsyncContext* context, void* reply, void*) {
  auto* self = static_cast<RedisConnection*>(context->data);
  const auto* r = static_cast<const redisReply*>(reply);
  if (self == nullptr || r == nullptr) return;
  // ["subscribe", channel, count] once, then ["message", channel, payload].
  if (r->type != REDIS_REPLY_ARRAY || r->elements != 3) return;
  for (std::size_t i = 0; i < 3; ++i) {
    const int type = r->element[i]->type;
    if (type != REDIS_REPLY_STRING && type != REDIS_REPLY_INTEGER) return;
  }
  const std::string_view kind(r->element[0]->str, r->element[0]->len);
  if (kind == "subscribe") {
    if (self->subscribed_) std::exchange(self->subscribed_, nullptr)("");
  } else if (kind == "message" && r->element[2]->type == REDIS_REPLY_STRING && self->message_) {
    self->message_(std::string_view(r->element[2]->str, r->element[2]->len));
  }
}

void RedisConnection::subscribe(const std::string& channel,
                                std::function<void(std::string_view)> message, Done done) {
  if (context_ == nullptr) {
    return boost::asio::post(executor_, [done = std::move(done)] { done("not connected"); });
  }
  message_ = std::move(message);
  subscribed_ = std::move(done);
  const char* argv[] = {"SUBSCRIBE", channel.data()};
  const std::size_t lengths[] = {9, channel.size()};
  if (redisAsyncCommandArgv(context_, on_message, nullptr, 2, argv, lengths) != REDIS_OK) {
    auto failed = std::exchange(subscribed_, nullptr);
    boost::asio::post(executor_, [failed = std::move(failed)] { failed("cannot subscribe"); });
  }
}

void RedisConnection::drop(const std::string& reason) {
  watchdog_.cancel();
  waiting_.clear();
  ready_ = false;
  redisAsyncContext* context = std::exchange(context_, nullptr);
  if (context != nullptr) {
    context->data = nullptr;  // no disconnect handling: this is on purpose
    redisAsyncFree(context);  // the commands waiting get null replies
  }
  subscribed_ = nullptr;
  if (!reason.empty() && lost_) lost_(reason);
}

void RedisConnection::close() {
  resolver_.cancel();
  drop("");
}

}  // namespace lobby
