#include "net/net_port_map.h"

#include <arpa/inet.h>
#include <miniupnpc/miniupnpc.h>
#include <miniupnpc/upnpcommands.h>
#include <miniupnpc/upnperrors.h>
#include <natpmp.h>
#include <sys/select.h>

#include <condition_variable>
#include <mutex>
#include <optional>

namespace net {

namespace {

using Clock = std::chrono::steady_clock;
constexpr const char* kDescription = "murgolax";
constexpr auto kLastWait = std::chrono::milliseconds(500);  // for the removal at the end

// What one way of asking came to: nothing answered, the router did what was
// asked, or it answered with a refusal (`why`, in the player's words).
struct Answer {
  enum class Kind { Silent, Granted, Refused };
  Kind kind = Kind::Silent;
  std::string why;
};

Answer granted() {
  return {Answer::Kind::Granted, ""};
}
Answer refused(std::string why) {
  return {Answer::Kind::Refused, std::move(why)};
}

std::string not_public(const std::string& address) {
  return "its outside address " + address + " is not a public one (carrier-grade NAT?)";
}

std::string upnp_error(int code) {
  const char* text = strupnperror(code);
  const std::string number = code > 0 ? "error " + std::to_string(code) : "";
  if (text == nullptr) return number.empty() ? "no answer" : number;
  return number.empty() ? text : number + ", " + text;
}

// A NAT-PMP result code (RFC 6886) in words.
std::string natpmp_result(int code) {
  switch (code) {
    case 1: return "result 1, unsupported version";
    case 2: return "result 2, not authorized";
    case 3: return "result 3, network failure";
    case 4: return "result 4, out of resources";
    case 5: return "result 5, unsupported request";
    default: return "result " + std::to_string(code);
  }
}

// One NAT-PMP request's answer, waiting until `end` at the most (libnatpmp
// itself would retry for a minute): nothing when nothing answered; a result
// code other than 0 is a refusal.
std::optional<natpmpresp_t> natpmp_answer(natpmp_t& natpmp, Clock::time_point end) {
  for (;;) {
    timeval timeout{};
    if (getnatpmprequesttimeout(&natpmp, &timeout) < 0) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(end - Clock::now());
    if (left.count() <= 0) return std::nullopt;
    if (timeout.tv_sec * 1'000'000 + timeout.tv_usec > left.count()) {
      timeout.tv_sec = static_cast<time_t>(left.count() / 1'000'000);
      timeout.tv_usec = static_cast<suseconds_t>(left.count() % 1'000'000);
    }
    fd_set fds;
    FD_ZERO(&fds);
    FD_SET(natpmp.s, &fds);
    select(natpmp.s + 1, &fds, nullptr, nullptr, &timeout);
    natpmpresp_t response{};
    const int r = readnatpmpresponseorretry(&natpmp, &response);
    if (r == NATPMP_TRYAGAIN) continue;
    if (r >= 0 || response.resultcode != 0) return response;
    return std::nullopt;  // an error on this side, or nothing listens there
  }
}

// Asks a NAT-PMP router for its outside address, into `outside`.
Answer natpmp_address(natpmp_t& natpmp, Clock::time_point end, std::string& outside) {
  if (sendpublicaddressrequest(&natpmp) < 0) return {};
  const auto response = natpmp_answer(natpmp, end);
  if (!response) return {};
  if (response->resultcode != 0) return refused("NAT-PMP: " + natpmp_result(response->resultcode));
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &response->pnu.publicaddress.addr, text, sizeof text);
  outside = text;
  if (!is_public_ipv4(outside)) return refused("NAT-PMP: " + not_public(outside));
  return granted();
}

// The outside address alone, asked while UPnP's search waits for answers.
Answer natpmp_probe() {
  natpmp_t natpmp;
  if (initnatpmp(&natpmp, 0, 0) < 0) return {};
  std::string outside;
  const Answer answer = natpmp_address(natpmp, Clock::now() + kAskFor, outside);
  closenatpmp(&natpmp);
  return answer;
}

}  // namespace

bool is_public_ipv4(const std::string& address) {
  in_addr parsed{};
  if (inet_pton(AF_INET, address.c_str(), &parsed) != 1) return false;
  const std::uint32_t a = ntohl(parsed.s_addr);
  const auto within = [a](std::uint32_t net, int bits) {
    return (a >> (32 - bits)) == (net >> (32 - bits));
  };
  return !(within(0x00000000, 8) ||   // 0.0.0.0/8: this network
           within(0x0a000000, 8) ||   // 10.0.0.0/8: private
           within(0x64400000, 10) ||  // 100.64.0.0/10: shared, carrier-grade NAT
           within(0x7f000000, 8) ||   // 127.0.0.0/8: loopback
           within(0xa9fe0000, 16) ||  // 169.254.0.0/16: link-local
           within(0xac100000, 12) ||  // 172.16.0.0/12: private
           within(0xc0a80000, 16) ||  // 192.168.0.0/16: private
           a >= 0xe0000000);          // multicast and reserved
}

struct PortMapping::Work {
  Work(std::uint16_t port, std::chrono::seconds lease) : port_(port), lease_(lease) {}
  void run();
  Answer map_upnp();
  Answer add_upnp(const UPNPUrls& urls, const IGDdatas& data, const char* lan, bool connected);
  bool renew_upnp();
  Answer map_natpmp(std::uint32_t lifetime);
  void unmap();

  const std::uint16_t port_;
  const std::chrono::seconds lease_;
  mutable std::mutex lock_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool done_ = false;  // the thread's work is over
  State state_ = State::Asking;
  std::string refusal_;            // what the routers that refused answered
  std::string address_;            // the router's outside address
  std::uint16_t public_port_ = 0;  // the port it forwards there: NAT-PMP may grant another
  std::string how_;                // "UPnP" or "NAT-PMP"
  std::string lan_address_;        // this machine's, as a UPnP router saw it
  // The UPnP control point found, kept for renewals and the removal.
  std::string control_url_, service_type_;
};

// The thread holds its own copy of the shared_ptr, so Work outlives this object if the thread is
// detached. work_ is declared before thread_ and so is ready when the lambda copies it.
PortMapping::PortMapping(std::uint16_t port, std::chrono::seconds lease)
    : work_(std::make_shared<Work>(port, lease)), thread_([work = work_] { work->run(); }) {}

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
    // A std::thread destroyed while still joinable would end the process, so it is let go here.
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

std::string PortMapping::lan_address() const {
  const std::lock_guard<std::mutex> guard(work_->lock_);
  return work_->lan_address_;
}

std::string PortMapping::line() const {
  const Work& w = *work_;
  const std::lock_guard<std::mutex> guard(w.lock_);
  const std::string port = std::to_string(w.port_);
  const std::string by_hand = "for a friend elsewhere, forward UDP port " + port +
                              " to this machine by hand, or play by code (--lobby).";
  switch (w.state_) {
    case State::Asking: return "Asking the router to forward UDP port " + port + " ...";
    case State::Mapped: {
      const std::string outside = std::to_string(w.public_port_);
      return "The router forwards " +
             (outside == port ? "port " + port : "its port " + outside + " to port " + port) +
             " (" + w.how_ + ").";
    }
    case State::Refused:
      return "The router answered but forwards nothing (" + w.refusal_ + "): " + by_hand;
    case State::NoRouter: break;
  }
  return "No router answered: " + by_hand;
}

Answer PortMapping::Work::map_upnp() {
  // Searched for all at once, so that the search takes one wait, not one a type.
  static const char* const kTypes[] = {"urn:schemas-upnp-org:device:InternetGatewayDevice:1",
                                       "urn:schemas-upnp-org:service:WANIPConnection:1",
                                       "urn:schemas-upnp-org:service:WANPPPConnection:1", nullptr};
  int error = 0;
  UPNPDev* devices = upnpDiscoverDevices(kTypes, static_cast<int>(kAskFor.count()), nullptr,
                                         nullptr, 0, 0, 2, &error, 1);
  if (devices == nullptr) return {};
  UPNPUrls urls{};
  IGDdatas data{};
  char lan[64] = "";
  const int found = UPNP_GetValidIGD(devices, &urls, &data, lan, sizeof lan);
  freeUPNPDevlist(devices);
  Answer answer;  // a device that is no gateway: as if nothing answered
  if (found == 1 || found == 2) answer = add_upnp(urls, data, lan, found == 1);
  if (found != 0) FreeUPNPUrls(&urls);
  return answer;
}

Answer PortMapping::Work::add_upnp(const UPNPUrls& urls, const IGDdatas& data, const char* lan,
                                   bool connected) {
  {
    const std::lock_guard<std::mutex> guard(lock_);
    lan_address_ = lan;
  }
  char outside[40] = "";
  int r = UPNP_GetExternalIPAddress(urls.controlURL, data.first.servicetype, outside);
  if (r != 0) return refused("UPnP: " + upnp_error(r));
  if (outside[0] == '\0' || std::string(outside) == "0.0.0.0") {
    return refused(connected ? "UPnP: no outside address"
                             : "UPnP: not connected, no outside address");
  }
  if (!is_public_ipv4(outside)) return refused("UPnP: " + not_public(outside));
  const std::string port = std::to_string(port_);
  const std::string lease = std::to_string(lease_.count());
  r = UPNP_AddPortMapping(urls.controlURL, data.first.servicetype, port.c_str(), port.c_str(), lan,
                          kDescription, "UDP", nullptr, lease.c_str());
  if (r != 0) return refused("UPnP: " + upnp_error(r));
  const std::lock_guard<std::mutex> guard(lock_);
  control_url_ = urls.controlURL;
  service_type_ = data.first.servicetype;
  address_ = outside;
  public_port_ = port_;
  how_ = "UPnP";
  return granted();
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
         map_upnp().kind == Answer::Kind::Granted;
}

Answer PortMapping::Work::map_natpmp(std::uint32_t lifetime) {
  natpmp_t natpmp;
  if (initnatpmp(&natpmp, 0, 0) < 0) return {};
  const auto end = Clock::now() + kAskFor;
  std::string outside;
  Answer answer = natpmp_address(natpmp, end, outside);
  // The router may grant another outside port than the one asked for (the
  // one asked for is taken): that is the one the other player joins, and
  // the one asked for again at each renewal.
  std::uint16_t asked = port_;
  {
    const std::lock_guard<std::mutex> guard(lock_);
    if (public_port_ != 0) asked = public_port_;
  }
  std::uint16_t given = 0;
  if (answer.kind == Answer::Kind::Granted) {
    const auto response =
        sendnewportmappingrequest(&natpmp, NATPMP_PROTOCOL_UDP, port_, asked, lifetime) >= 0
            ? natpmp_answer(natpmp, end)
            : std::nullopt;
    if (!response) {
      answer = {};
    } else if (response->resultcode != 0) {
      answer = refused("NAT-PMP: " + natpmp_result(response->resultcode));
    } else {
      given = response->pnu.newportmapping.mappedpublicport;
      if (lifetime != 0 && given == 0) answer = refused("NAT-PMP: no port granted");
    }
  }
  closenatpmp(&natpmp);
  if (answer.kind == Answer::Kind::Granted && lifetime != 0) {
    const std::lock_guard<std::mutex> guard(lock_);
    address_ = outside;
    public_port_ = given;
    how_ = "NAT-PMP";
  }
  return answer;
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
  // NAT-PMP is asked for the router's address while UPnP's search waits
  // for answers; it is asked to map only when UPnP could not.
  Answer probe;
  Answer upnp;
  {
    const std::jthread natpmp([&probe] { probe = natpmp_probe(); });
    upnp = map_upnp();
  }
  Answer natpmp = probe;
  if (upnp.kind != Answer::Kind::Granted && probe.kind == Answer::Kind::Granted) {
    natpmp = map_natpmp(lifetime);
  }
  const bool mapped = upnp.kind == Answer::Kind::Granted || natpmp.kind == Answer::Kind::Granted;
  std::unique_lock<std::mutex> guard(lock_);
  for (const Answer* a : {&upnp, &natpmp}) {
    if (a->kind != Answer::Kind::Refused) continue;
    refusal_ += (refusal_.empty() ? "" : "; ") + a->why;
  }
  state_ = mapped ? State::Mapped : !refusal_.empty() ? State::Refused : State::NoRouter;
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
