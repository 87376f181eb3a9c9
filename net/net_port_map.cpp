#include "net/net_port_map.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <natpmp.h>
#include <sys/select.h>

#include <condition_variable>
#include <mutex>

namespace net {

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kDiscoverMs = 2000;                      // how long routers have to answer a search
constexpr auto kNatPmpWait = std::chrono::seconds(2);  // and a NAT-PMP request
constexpr const char* kDescription = "murgolax";
constexpr auto kLastWait = std::chrono::milliseconds(500);  // for the removal at the end

// One NAT-PMP request's answer, waiting at most kNatPmpWait (libnatpmp
// itself would retry for a minute).
bool natpmp_answer(natpmp_t& natpmp, natpmpresp_t& response) {
  const auto end = Clock::now() + kNatPmpWait;
  for (;;) {
    timeval timeout{};
    if (getnatpmprequesttimeout(&natpmp, &timeout) < 0) return false;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now());
    if (left.count() <= 0) return false;
    if (timeout.tv_sec * 1'000'000 + timeout.tv_usec > left.count()) {
      timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
      timeout.tv_usec = static_cast<suseconds_t>(left.count() % 1'000'000);
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(natpmp.s, &fds);
    select(natpmp.s + 1, &fds, nullptr, nullptr, &timeout);
    const int r = readnatpmpresponseorretry(&natpmp, &response);
    if (r != NATPMP_TRYAGAIN) return r >= 0 && response.resultcode == 0;
  }
}

}  // namespace

struct PortMapping::Work {
  Work(std::uint16_t port, std::chrono::seconds lease, std::string key)
      : port_(port), lease_(lease), key_(std::move(key)) {}
  void run();
  bool map_upnp();
  bool renew_upnp();
  bool map_natpmp(std::uint32_t lifetime);
  void unmap();

  const std::uint16_t port_;
  const std::chrono::seconds lease_;
  const std::string key_;  // the fingerprint of the host's key, or ""
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool done_ = false;  // the thread's work is over
  State state_ = State::Asking;
  std::string address_;            // the router's outside address
  std::uint16_t public_port_ = 0;  // the port it forwards there: NAT-PMP may grant another
  std::string how_;                // "UPnP" or "NAT-PMP"
  // The UPnP control point found, kept for renewals and the removal.
  std::string control_url_, service_type_, lan_address_;
};

PortMapping::PortMapping(std::uint16_t port, std::chrono::seconds lease, std::string key)
    : work_(std::make_shared<Work>(port, lease, std::move(key))),
      thread_([work = work_] { work->run(); }) {}

PortMapping::~PortMapping() {
  std::unique_lock<std::mutex> guard(work_->lock_);
  work_->stopping_ = true;
  work_->wake_.notify_all();
  // The removal is one request to a router that has answered; a router
  // that has gone, or is still being asked, is not waited for longer.
  const bool done = work_->wake_.wait_for(guard, kLastWait, [this] { return work_->done_; });
  guard.unlock();
  if (done) {
    thread_.join();
  } else {
    thread_.detach();  // it finishes on its own, or ends with the process
  }
}

PortMapping::State PortMapping::state() const {
  const std::lock_guard<std::mutex> guard(work_->lock_);
  return work_->state_;
}

std::string PortMapping::public_address() const {
  const std::lock_guard<std::mutex> guard(work_->lock_);
  return work_->state_ == State::Mapped
             ? work_->address_ + ":" + std::to_string(work_->public_port_)
             : "";
}

std::string PortMapping::line() const {
  const Work& w = *work_;
  const std::lock_guard<std::mutex> guard(w.lock_);
  const std::string port = std::to_string(w.port_);
  const std::string& how_ = w.how_;
  const std::string& address_ = w.address_;
  switch (w.state_) {
    case State::Asking: return "Asking the router to forward UDP port " + port + " ...";
    case State::Mapped: {
      const std::string outside = std::to_string(w.public_port_);
      return "The router forwards " +
             (outside == port ? "port " + port : "its port " + outside + " to port " + port) +
             " (" + how_ + "). The other player types: murgolax --join " + address_ + ":" +
             outside + (w.key_.empty() ? "" : "#" + w.key_);
    }
    case State::NoRouter: break;
  }
  return "No router answered: forward UDP port " + port +
         " to this machine by hand, or play on one network.";
}

bool PortMapping::Work::map_upnp() {
  int error = 0;
  UPNPDev* devices = upnpDiscover(kDiscoverMs, nullptr, nullptr, 0, 0, 2, &error);
  if (devices == nullptr) return false;
  UPNPUrls urls{};
  IGDdatas data{};
  char lan[64] = "";
  const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
  freeUPNPDevlist(devices);
  bool mapped = false;
  if (found == 1) {
    char outside[40] = "";
    const std::string port = std::to_string(port_);
    const std::string lease = std::to_string(lease_.count());
    if (UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, outside) == 0 &&
        UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, port.c_str(), port.c_str(),
                            lan, kDescription, "UDP", nullptr, lease.c_str()) == 0) {
      const std::lock_guard<std::mutex> guard(lock_);
      control_url_ = urls.controlURL;
      service_type_ = data.first.servicetype;
      lan_address_ = lan;
      address_ = outside;
      public_port_ = port_;
      how_ = "UPnP";
      mapped = true;
    }
  }
  if (found != 0) FreeUPNPUrls(&urls);
  return mapped;
}

// Asks the control point found at the start again, at once: discovering it
// anew would take a discovery's wait, and a short lease could run out
// meanwhile. Only a control point that no longer answers is looked for again.
bool PortMapping::Work::renew_upnp() {
  std::string control_url, service_type, lan;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    control_url = control_url_;
    service_type = service_type_;
    lan = lan_address_;
  }
  const std::string port = std::to_string(port_);
  const std::string lease = std::to_string(lease_.count());
  return UPNP_AddPortMapping(control_url.c_str(), service_type.c_str(), port.c_str(), port.c_str(),
                             lan.c_str(), kDescription, "UDP", nullptr, lease.c_str()) == 0 ||
         map_upnp();
}

bool PortMapping::Work::map_natpmp(std::uint32_t lifetime) {
  natpmp_t natpmp;
  if (initnatpmp(&natpmp, 0, 0) < 0) return false;
  natpmpresp_t response{};
  bool ok = sendpublicaddressrequest(&natpmp) >= 0 && natpmp_answer(natpmp, response);
  char outside[INET_ADDRSTRLEN] = "";
  if (ok) inet_ntop(AF_INET, &response.pnu.publicaddress.addr, outside, sizeof outside);
  // The router may grant another outside port than the one asked for (the
  // one asked for is taken): that is the one the other player joins, and
  // the one asked for again at each renewal.
  std::uint16_t asked = port_;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (public_port_ != 0) asked = public_port_;
  }
  ok = ok && sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_UDP, port_, asked, lifetime) >= 0 &&
       natpmp_answer(natpmp, response) &&
       (lifetime == 0 || response.pnu.newportmapping.mappedpublicport != 0);
  closenatpmp(&natpmp);
  if (ok && lifetime != 0) {
    const std::lock_guard<std::mutex> guard(lock_);
    address_ = outside;
    public_port_ = response.pnu.newportmapping.mappedpublicport;
    how_ = "NAT-PMP";
  }
  return ok;
}

void PortMapping::Work::unmap() {
  if (how_ == "UPnP") {
    const std::string port = std::to_string(port_);
    UPNP_DeletePortMapping(control_url_.c_str(), service_type_.c_str(), port.c_str(), "UDP",
                           nullptr);
  } else if (how_ == "NAT-PMP") {
    map_natpmp(0);
  }
}

void PortMapping::Work::run() {
  const auto lifetime = static_cast<std::uint32_t>(lease_.count());
  const bool mapped = map_upnp() || map_natpmp(lifetime);
  std::unique_lock<std::mutex> guard(lock_);
  state_ = mapped ? State::Mapped : State::NoRouter;
  while (mapped && !stopping_) {
    // Renewed at half the lease, so that it never runs out while hosting.
    if (wake_.wait_for(guard, lease_ / 2, [this] { return stopping_; })) break;
    guard.unlock();
    if (how_ == "UPnP") {
      renew_upnp();
    } else {
      map_natpmp(lifetime);
    }
    guard.lock();
  }
  guard.unlock();
  if (mapped) unmap();
  guard.lock();
  done_ = true;
  wake_.notify_all();
}

}  // namespace net
