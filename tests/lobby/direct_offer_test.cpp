// A host's direct offer, as a member reads it from a hello that came
// through the lobby: what a host writes reads back the same, and anything
// malformed or beyond the limits is refused.
#include "net/lobby/direct_offer.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace lobby = net::lobby;

TEST(DirectOffer, WhatAHostWritesReadsBack) {
  const lobby::DirectOffer offers[] = {
      {{{"192.168.1.20", 47470}}, "7K2QM-XR4TB"},
      {{{"10.60.1.2", 1}, {"203.0.113.7", 65535}, {"0.0.0.0", 80}, {"255.255.255.255", 2}},
       "0123456789ABCDEF"},
  };
  for (const auto& offer : offers) {
    const std::string text = lobby::encode_direct_offer(offer);
    EXPECT_EQ(lobby::parse_direct_offer(text), offer) << text;
  }
  EXPECT_EQ(lobby::encode_direct_offer(offers[0]), "enet=192.168.1.20:47470&key=7K2QM-XR4TB");
}

TEST(DirectOffer, RefusesWhatIsNotOne) {
  const char* texts[] = {
      "",
      "enet=",
      "enet=&key=7K2QM-XR4TB",
      "enet=192.168.1.20:47470",                         // no key
      "enet=192.168.1.20:47470&key=",                    // an empty key
      "enet=192.168.1.20:47470&key=7k2qm-xr4tb",         // not as a host writes it
      "enet=192.168.1.20:47470&key=7K2QM-XR4TB0123456",  // a key too long
      "enet=192.168.1.20:47470&key=7K2QM XR4TB",         // a symbol of no key
      "enet=192.168.1.20&key=7K2QM-XR4TB",               // no port
      "enet=192.168.1.20:&key=7K2QM-XR4TB",              // an empty port
      "enet=192.168.1.20:0&key=7K2QM-XR4TB",             // port 0
      "enet=192.168.1.20:65536&key=7K2QM-XR4TB",         // a port too large
      "enet=192.168.1.20:047470&key=7K2QM-XR4TB",        // a leading zero
      "enet=192.168.1.20:+1&key=7K2QM-XR4TB",            // a sign
      "enet=192.168.1:47470&key=7K2QM-XR4TB",            // three parts
      "enet=192.168.1.20.5:47470&key=7K2QM-XR4TB",       // five parts
      "enet=192.168.1.256:47470&key=7K2QM-XR4TB",        // a part too large
      "enet=192.168.01.20:47470&key=7K2QM-XR4TB",        // a part with a leading zero
      "enet=192.168..20:47470&key=7K2QM-XR4TB",          // an empty part
      "enet=[::1]:47470&key=7K2QM-XR4TB",                // IPv6
      "enet=host.example:47470&key=7K2QM-XR4TB",         // a name
      "enet=1.2.3.4:5,&key=7K2QM-XR4TB",                 // an empty address
      "enet=1.2.3.4:5,1.2.3.4:6,1.2.3.4:7,1.2.3.4:8,1.2.3.4:9&key=7K2QM-XR4TB",  // five
      "ENET=192.168.1.20:47470&key=7K2QM-XR4TB",
      " enet=192.168.1.20:47470&key=7K2QM-XR4TB",
  };
  for (const char* text : texts) EXPECT_FALSE(lobby::parse_direct_offer(text)) << text;
}

}  // namespace
