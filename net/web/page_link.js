// The JavaScript half of the page's link of online play (page_link.cpp):
// the lobby's WebSocket and the RTCPeerConnections, which only pass on what
// they say, as events the C++ half takes one at a time and reads itself.
//
// Shared with the browser backend (web_platform.js) on Module:
//   murgolaxNetwork.pending()   whether an event waits for the program
//   murgolaxNetwork.waiter      set by a sleep of the backend that ends
//                               when an event comes
// Hooks of the page (Module.murgolaxHooks), all optional:
//   onlineRequest()                   "" to play on the page alone, "host",
//                                     or the fragment of a room's link
//   onlineRoom(code, join, spectate)  the host's room is open
//   onlineCheck(who, value, hostKey, memberKey)
//                                     a connection's check value, and the
//                                     two certificates' keys it is made of
//   onlineFailed(why)                 no connection can be had
//   onlineStarted()                   the other side is there: the match begins
//   onlineEnded(line)                 online play is over: the line shown
//   onlinePath(slot, path, rttMs)     'direct' or 'relayed', and the round
//                                     trip, every five seconds while connected
//                                     (slot: 0 the host, 1 the guest, 2.. the
//                                     spectators)

mergeInto(LibraryManager.library, {
  $MurgolaxRtc__postset: 'MurgolaxRtc.init();',
  $MurgolaxRtc: {
    kQueueLimit: 4096,
    kStatsEvery: 5000,
    kOpenWithin: 4000,
    queue: [],  // {kind, slot, generation, channel, payload: string or Uint8Array}
    waiter: null,
    dropped: 0,
    socket: null,
    protocol: '',
    path: '',
    certificate: null,
    everOpened: false,
    peers: {},  // slot -> {generation, pc, channels: [reliable, unreliable], chain, stats}
    limit: 16384,

    init: function() {
      var R = MurgolaxRtc;
      Module['murgolaxNetwork'] = {
        pending: function() { return R.queue.length > 0; },
        waiter: null,
      };
    },

    hooks: function() { return Module['murgolaxHooks'] || {}; },

    push: function(kind, slot, generation, channel, payload) {
      var R = MurgolaxRtc;
      var size = typeof payload === 'string' ? payload.length : payload.byteLength;
      if (R.queue.length >= R.kQueueLimit || size > R.limit) {
        ++R.dropped;
        return;
      }
      R.queue.push(
          {kind: kind, slot: slot, generation: generation, channel: channel, payload: payload});
      if (R.waiter) R.waiter();
      var network = Module['murgolaxNetwork'];
      if (network.waiter) network.waiter();
    },

    fail: function(why) { MurgolaxRtc.push(10, -1, 0, 0, why); },

    openSocket: function() {
      var R = MurgolaxRtc;
      if (R.socket) return;
      var scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
      var socket;
      try {
        socket = new WebSocket(scheme + location.host + R.path, R.protocol);
      } catch (e) {
        return R.fail('Not connected: no lobby served this page, so it cannot play online.');
      }
      R.socket = socket;
      // A connection that does not open soon is tried anew (the C++ half
      // opens it again): TCP would wait ever longer between its tries.
      var opening = setTimeout(function() {
        if (R.socket === socket && socket.readyState === 0) socket.close();
      }, R.kOpenWithin);
      socket.onopen = function() {
        clearTimeout(opening);
        if (R.socket !== socket) return;
        R.everOpened = true;
        R.push(1, -1, 0, 0, '');
      };
      socket.onmessage = function(e) {
        if (R.socket === socket && typeof e.data === 'string') R.push(2, -1, 0, 0, e.data);
      };
      socket.onclose = function() {
        if (R.socket !== socket) return;
        R.socket = null;
        R.push(
            3, -1, 0, 0,
            R.everOpened ? '' :
                           'Not connected: no lobby answers at this page\'s address, so it cannot ' +
                               'play online.');
      };
    },

    start: function(protocol, path) {
      var R = MurgolaxRtc;
      R.protocol = protocol;
      R.path = path;
      if (typeof RTCPeerConnection !== 'function' || !/^https?:$/.test(location.protocol)) {
        return R.fail(
            typeof RTCPeerConnection !== 'function' ?
                'Not connected: this browser has no WebRTC, which online play needs.' :
                'Not connected: online play needs the page served by a lobby ' +
                    '(murgolax-lobby), not opened from a file.');
      }
      RTCPeerConnection.generateCertificate({name: 'ECDSA', namedCurve: 'P-256'})
          .then(
              function(certificate) {
                R.certificate = certificate;
                var fingerprints = certificate.getFingerprints ? certificate.getFingerprints() : [];
                var sha = fingerprints.filter(function(f) { return f.algorithm === 'sha-256'; })[0];
                R.push(4, -1, 0, 0, sha ? String(sha.value).toUpperCase() : '');
                R.openSocket();
              },
              function() {
                R.fail('Not connected: this browser could not make a certificate for WebRTC.');
              });
    },

    // The peer of `slot` if `generation` is its current connection.
    peer: function(slot, generation) {
      var p = MurgolaxRtc.peers[slot];
      return p && p.generation === generation ? p : null;
    },

    // Runs `step` after the connection's earlier steps (a candidate waits
    // for the description it belongs to).
    then: function(p, step) {
      var R = MurgolaxRtc;
      p.chain = p.chain.then(step).catch(function() {
        if (R.peers[p.slot] === p) R.closed(p);
      });
    },

    closed: function(p) {
      var R = MurgolaxRtc;
      if (p.ended) return;
      p.ended = true;
      R.push(9, p.slot, p.generation, 0, '');
    },

    describe: function(p, make) {
      var R = MurgolaxRtc;
      R.then(p, function() {
        return make()
            .then(function(description) { return p.pc.setLocalDescription(description); })
            .then(function() {
              if (R.peers[p.slot] === p)
                R.push(5, p.slot, p.generation, 0, p.pc.localDescription.sdp);
            });
      });
    },

    // The selected candidate pair: whether either end is a relay, and its
    // round trip.
    stats: function(p) {
      var R = MurgolaxRtc;
      if (p.ended || R.peers[p.slot] !== p) return;
      p.pc.getStats()
          .then(function(report) {
            var pair = null;
            var byId = {};
            report.forEach(function(entry) {
              byId[entry.id] = entry;
              if (entry.type === 'transport' && entry.selectedCandidatePairId)
                pair = entry.selectedCandidatePairId;
            });
            var selected = pair ? byId[pair] : null;
            if (!selected) {
              report.forEach(function(entry) {
                if (entry.type === 'candidate-pair' && entry.nominated &&
                    entry.state === 'succeeded')
                  selected = entry;
              });
            }
            if (!selected) return;
            var local = byId[selected.localCandidateId] || {};
            var remote = byId[selected.remoteCandidateId] || {};
            var relayed = local.candidateType === 'relay' || remote.candidateType === 'relay';
            var rtt = selected.currentRoundTripTime;
            var hooks = R.hooks();
            if (hooks.onlinePath) {
              hooks.onlinePath(
                  p.slot, relayed ? 'relayed' : 'direct',
                  typeof rtt === 'number' ? Math.round(rtt * 1000) : -1);
            }
          })
          .catch(function() {});
    },
  },

  // The page's request to play online ("" none, "host", or a link's
  // fragment): the hook's text, at most `size` bytes of it; its length.
  murgolax_web_online_request__deps: ['$MurgolaxRtc'],
  murgolax_web_online_request: function(text, size) {
    var hooks = MurgolaxRtc.hooks();
    var request = hooks.onlineRequest ? String(hooks.onlineRequest() || '') : '';
    var bytes = new TextEncoder().encode(request);
    if (size > 0) HEAPU8.set(bytes.subarray(0, size), text);
    return bytes.length;
  },

  murgolax_rtc_start__deps: ['$MurgolaxRtc'],
  murgolax_rtc_start: function(
      protocol, path) { MurgolaxRtc.start(UTF8ToString(protocol), UTF8ToString(path)); },

  murgolax_rtc_lobby_send__deps: ['$MurgolaxRtc'],
  murgolax_rtc_lobby_send: function(text, size) {
    var socket = MurgolaxRtc.socket;
    if (socket && socket.readyState === 1) socket.send(UTF8ToString(text, size));
  },

  murgolax_rtc_lobby_reopen__deps: ['$MurgolaxRtc'],
  murgolax_rtc_lobby_reopen: function() { MurgolaxRtc.openSocket(); },

  murgolax_rtc_lobby_restart__deps: ['$MurgolaxRtc'],
  murgolax_rtc_lobby_restart: function() {
    var R = MurgolaxRtc;
    var old = R.socket;
    R.socket = null;  // its events are no longer heard
    if (old) {
      try { old.close(); } catch (e) { /* closed already */ }
    }
    R.openSocket();
  },

  murgolax_rtc_peer_new__deps: ['$MurgolaxRtc'],
  murgolax_rtc_peer_new: function(slot, generation, ice, channels, offer, probe, probeByte,
                                  replyByte, probeMost) {
    var R = MurgolaxRtc;
    var servers = [];
    var layouts = [];
    try {
      servers = JSON.parse(UTF8ToString(ice));
      layouts = JSON.parse(UTF8ToString(channels));
    } catch (e) { /* both made by the C++ half */ }
    var pc;
    try {
      pc = new RTCPeerConnection({iceServers: servers, certificates: [R.certificate]});
    } catch (e) {
      return R.fail('Not connected: this browser refused a WebRTC connection (' + e.message + ').');
    }
    var p = {slot: slot, generation: generation, pc: pc, chain: Promise.resolve(), ended: false,
             open: 0, timer: 0};
    R.peers[slot] = p;
    p.channels = layouts.map(function(layout) {
      var options = {negotiated: true, id: layout.id, ordered: layout.ordered};
      if (!layout.ordered) options.maxRetransmits = 0;
      return pc.createDataChannel(layout.label, options);
    });
    p.channels.forEach(function(channel, index) {
      channel.binaryType = 'arraybuffer';
      channel.onopen = function() {
        if (++p.open === p.channels.length && R.peers[slot] === p) {
          R.push(7, slot, generation, 0, '');
          p.timer = setInterval(function() { R.stats(p); }, R.kStatsEvery);
          R.stats(p);
        }
      };
      channel.onclose = function() { R.closed(p); };
      channel.onmessage = function(e) {
        if (typeof e.data === 'string') return ++R.dropped;
        var bytes = new Uint8Array(e.data);
        if (index === probe) {
          // A probe goes straight back, answered; nothing else is taken here.
          if (bytes.length < 1 || bytes.length > probeMost || bytes[0] !== probeByte) return ++R.dropped;
          bytes[0] = replyByte;
          if (channel.readyState === 'open') channel.send(bytes);
          return;
        }
        R.push(8, slot, generation, index, bytes);
      };
    });
    pc.onicecandidate = function(e) {
      if (!e.candidate || !e.candidate.candidate || R.peers[slot] !== p) return;
      R.push(6, slot, generation, 0, (e.candidate.sdpMid || '') + '\n' + e.candidate.candidate);
    };
    pc.onconnectionstatechange = function() {
      if (pc.connectionState === 'failed' || pc.connectionState === 'closed') R.closed(p);
    };
    if (offer) R.describe(p, function() { return pc.createOffer(); });
  },

  // SHA-256 by the page's copy of Debian's CryptoJS (sha256.js beside it):
  // a page served over plain http has no WebCrypto.
  murgolax_rtc_sha256: function(bytes, size, out) {
    var words = [];
    for (var i = 0; i < size; ++i) words[i >>> 2] |= HEAPU8[bytes + i] << (24 - (i % 4) * 8);
    var digest = CryptoJS.SHA256(CryptoJS.lib.WordArray.create(words, size));
    for (var j = 0; j < 32; ++j) HEAPU8[out + j] = (digest.words[j >>> 2] >>> (24 - (j % 4) * 8)) & 255;
  },

  murgolax_rtc_peer_remote__deps: ['$MurgolaxRtc'],
  murgolax_rtc_peer_remote: function(slot, generation, offer, sdp) {
    var R = MurgolaxRtc;
    var p = R.peer(slot, generation);
    if (!p) return;
    var description = {type: offer ? 'offer' : 'answer', sdp: UTF8ToString(sdp)};
    R.then(p, function() { return p.pc.setRemoteDescription(description); });
    if (offer) R.describe(p, function() { return p.pc.createAnswer(); });
  },

  murgolax_rtc_peer_candidate__deps: ['$MurgolaxRtc'],
  murgolax_rtc_peer_candidate: function(slot, generation, candidate, mid) {
    var R = MurgolaxRtc;
    var p = R.peer(slot, generation);
    if (!p) return;
    var init = {candidate: UTF8ToString(candidate), sdpMid: UTF8ToString(mid)};
    // A candidate the browser cannot use is skipped, not the connection's end.
    p.chain = p.chain.then(function() { return p.pc.addIceCandidate(init); }).catch(function() {});
  },

  murgolax_rtc_peer_send__deps: ['$MurgolaxRtc'],
  murgolax_rtc_peer_send: function(slot, generation, channel, bytes, size) {
    var p = MurgolaxRtc.peer(slot, generation);
    var c = p && p.channels[channel];
    if (!c || c.readyState !== 'open') return;
    try {
      c.send(HEAPU8.slice(bytes, bytes + size));
    } catch (e) {
      MurgolaxRtc.closed(p);
    }
  },

  murgolax_rtc_peer_buffered__deps: ['$MurgolaxRtc'],
  murgolax_rtc_peer_buffered: function(slot, generation, channel) {
    var p = MurgolaxRtc.peer(slot, generation);
    var c = p && p.channels[channel];
    return c && c.readyState === 'open' ? c.bufferedAmount : 0;
  },

  murgolax_rtc_peer_close__deps: ['$MurgolaxRtc'],
  murgolax_rtc_peer_close: function(slot, generation) {
    var R = MurgolaxRtc;
    var p = R.peer(slot, generation);
    if (!p) return;
    p.ended = true;
    if (p.timer) clearInterval(p.timer);
    delete R.peers[slot];
    try {
      p.pc.close();
    } catch (e) { /* closed already */
    }
  },

  murgolax_rtc_next_event__deps: ['$MurgolaxRtc'],
  murgolax_rtc_next_event: function(meta, payload, size) {
    var R = MurgolaxRtc;
    R.limit = size;
    var e = R.queue.shift();
    if (!e) return -1;
    HEAP32[meta >> 2] = e.kind;
    HEAP32[(meta >> 2) + 1] = e.slot;
    HEAP32[(meta >> 2) + 2] = e.generation;
    HEAP32[(meta >> 2) + 3] = e.channel;
    if (typeof e.payload === 'string') {
      // Lobby messages and descriptions are ASCII (the C++ half refuses
      // anything else); a character beyond it becomes a '?' here.
      var text = e.payload;
      for (var i = 0; i < text.length; ++i) {
        var c = text.charCodeAt(i);
        HEAPU8[payload + i] = c < 128 ? c : 63;
      }
      return text.length;
    }
    HEAPU8.set(e.payload, payload);
    return e.payload.byteLength;
  },

  murgolax_rtc_wait__deps: ['$MurgolaxRtc'],
  murgolax_rtc_wait: function(timeoutMs) {
    return Asyncify.handleSleep(function(wakeUp) {
      var R = MurgolaxRtc;
      if (R.queue.length) return wakeUp();
      var timer = 0;
      var done = function() {
        if (timer) clearTimeout(timer);
        R.waiter = null;
        wakeUp();
      };
      R.waiter = done;
      timer = setTimeout(function() {
        timer = 0;
        done();
      }, Math.max(0, Math.ceil(timeoutMs)));
    });
  },

  murgolax_rtc_dropped__deps: ['$MurgolaxRtc'],
  murgolax_rtc_dropped: function() { return MurgolaxRtc.dropped; },

  murgolax_rtc_room__deps: ['$MurgolaxRtc'],
  murgolax_rtc_room: function(code, join, spectate) {
    var hooks = MurgolaxRtc.hooks();
    if (hooks.onlineRoom)
      hooks.onlineRoom(UTF8ToString(code), UTF8ToString(join), UTF8ToString(spectate));
  },

  murgolax_rtc_check__deps: ['$MurgolaxRtc'],
  murgolax_rtc_check: function(who, value, hostKey, memberKey) {
    var hooks = MurgolaxRtc.hooks();
    if (hooks.onlineCheck) {
      hooks.onlineCheck(UTF8ToString(who), UTF8ToString(value), UTF8ToString(hostKey),
                        UTF8ToString(memberKey));
    }
  },


  // The waiting is over and the match begins: the reads the page counts
  // from here on are the match's.
  murgolax_web_online_started__deps: ['$MurgolaxRtc'],
  murgolax_web_online_started: function() {
    var hooks = MurgolaxRtc.hooks();
    if (hooks.onlineStarted) hooks.onlineStarted();
  },

  murgolax_web_online_ended__deps: ['$MurgolaxRtc'],
  murgolax_web_online_ended: function(line) {
    var hooks = MurgolaxRtc.hooks();
    if (hooks.onlineEnded) hooks.onlineEnded(UTF8ToString(line));
  },

  murgolax_rtc_failed__deps: ['$MurgolaxRtc'],
  murgolax_rtc_failed: function(why) {
    var hooks = MurgolaxRtc.hooks();
    if (hooks.onlineFailed) hooks.onlineFailed(UTF8ToString(why));
  },
});
