// "Play online" beside the game: host a room (its code, its link and a QR
// code of the link for a phone to scan), join one by its code or its link,
// or spectate; then the room's check value, the path in use and the round
// trip. The game itself plays online in the C++ (app/web/web_online.*,
// net/web/page_link.*), over WebRTC, set up through the lobby that served
// this page: the page asks it for nothing before a button here is pressed.
//
// Choosing reloads the page with the request, so the game starts anew
// online: a host's request rides in the session's storage, a guest's in the
// address's fragment (#join=CODE or #spectate=CODE, with &key=KEY from the
// host's link), which the browser sends to no server.
'use strict';

var MurgolaxOnline = (function () {
  var kRequest = 'murgolax-online';
  var CODE = /^[2-9A-HJKMNP-Za-hjkmnp-z]{7}$/;  // the lobby's alphabet, any case
  var box;
  var parts = {};
  var request = '';
  var started = null;

  function element(tag, attributes, text) {
    var e = document.createElement(tag);
    Object.keys(attributes || {}).forEach(function (name) { e.setAttribute(name, attributes[name]); });
    if (text) e.textContent = text;
    return e;
  }

  function say(text) { parts.status.textContent = text; }

  // Online play needs the page from a lobby: its /lobby.json answers.
  function withLobby(then) {
    if (!/^https?:$/.test(location.protocol)) {
      return say('Online play needs this page served by a lobby (murgolax-lobby); ' +
                 'opened from a file it plays on this screen only.');
    }
    say('Asking the lobby ...');
    fetch('lobby.json', {cache: 'no-store'}).then(function (reply) {
      if (!reply.ok) throw new Error(String(reply.status));
      return reply.json();
    }).then(function () { then(); }, function () {
      say('No lobby served this page, so it plays on this screen only: online play needs ' +
          'the page from murgolax-lobby.');
    });
  }

  function go(fragment, stored) {
    try {
      if (stored) sessionStorage.setItem(kRequest, stored);
    } catch (e) { /* no storage: the fragment below is all there is */ }
    if (fragment !== null) {
      history.replaceState(null, '', location.pathname + location.search + fragment);
    }
    location.reload();
  }

  function typedCode() {
    var code = parts.code.value.replace(/[\s-]/g, '');
    if (!CODE.test(code)) {
      say('A room code is 7 letters and digits, as the host\'s page shows it.');
      return null;
    }
    return code.toUpperCase();
  }

  function build(container) {
    box = container;
    var title = element('h2', {}, 'Play online');
    var host = element('button', {type: 'button', id: 'online-host'}, 'Host a match');
    var code = element('input', {id: 'online-code', type: 'text', maxlength: '9', size: '9',
                                 autocomplete: 'off', autocapitalize: 'characters',
                                 spellcheck: 'false', placeholder: 'code',
                                 'aria-label': 'Room code'});
    var join = element('button', {type: 'button', id: 'online-join'}, 'Join');
    var watch = element('button', {type: 'button', id: 'online-spectate'}, 'Spectate');
    var choose = element('div', {class: 'online-row', id: 'online-choose'});
    [host, element('span', {}, 'or'), code, join, watch].forEach(function (e) {
      choose.appendChild(e);
    });
    var room = element('div', {id: 'online-room', hidden: ''});
    var facts = element('div', {class: 'online-facts'});
    var codeLine = element('p', {id: 'online-room-code'});
    var link = element('a', {id: 'online-link', target: '_blank', rel: 'noopener'});
    var linkLine = element('p', {}, 'Link: ');
    linkLine.appendChild(link);
    var spectateLine = element('p', {id: 'online-spectate-link'});
    [codeLine, linkLine, spectateLine].forEach(function (e) { facts.appendChild(e); });
    var qr = element('div', {id: 'online-qr', role: 'img',
                             'aria-label': 'QR code of the link, for a phone to scan'});
    room.appendChild(facts);
    room.appendChild(qr);
    var check = element('p', {id: 'online-check', hidden: ''});
    var path = element('p', {id: 'online-path', hidden: ''});
    var status = element('p', {id: 'online-status', role: 'status'});
    [title, choose, room, check, path, status].forEach(function (e) { box.appendChild(e); });
    parts = {host: host, code: code, join: join, watch: watch, choose: choose, room: room,
             codeLine: codeLine, link: link, spectateLine: spectateLine, qr: qr, check: check,
             path: path, status: status};

    host.addEventListener('click', function () {
      withLobby(function () { go('', 'host'); });
    });
    var joinAs = function (kind) {
      var typed = typedCode();
      if (typed) withLobby(function () { go('#' + kind + '=' + typed, null); });
    };
    join.addEventListener('click', function () { joinAs('join'); });
    watch.addEventListener('click', function () { joinAs('spectate'); });
    code.addEventListener('keydown', function (e) {
      if (e.key === 'Enter') joinAs('join');
    });
  }

  // What the game is asked for when it starts: "" (this screen alone),
  // "host", or the address's fragment naming a room.
  function takeRequest() {
    var stored = null;
    try {
      stored = sessionStorage.getItem(kRequest);
      sessionStorage.removeItem(kRequest);
    } catch (e) { /* no storage */ }
    if (stored === 'host') request = 'host';
    else if (/^#(join|spectate)=/.test(location.hash)) request = location.hash;
    if (request) {
      parts.choose.hidden = true;
      say(request === 'host' ? 'Opening a room at the lobby ...' : 'Joining the room ...');
    }
    return request;
  }

  function showRoom(code, joinLink, spectateLink) {
    parts.room.hidden = false;
    parts.codeLine.textContent = 'Code: ' + code.slice(0, 3) + ' ' + code.slice(3) +
        ' (type it on the other page), or open the link:';
    parts.link.href = joinLink;
    parts.link.textContent = joinLink;
    parts.spectateLine.textContent = 'Spectators: ' + spectateLink;
    var qr = qrcode(0, 'M');
    qr.addData(joinLink);
    qr.make();
    parts.qr.innerHTML = qr.createSvgTag(4, 8);
    say('Waiting for the other player.');
  }

  function showCheck(who, value, hostKey, memberKey) {
    // A host has a check value per guest or spectator; the one to compare
    // is the player's.
    if (request === 'host' && who !== 'guest') return;
    parts.check.hidden = false;
    parts.check.textContent = 'Check value: ' + value + ' (the same on the other player\'s ' +
        'page means nobody is in between).';
    parts.check.dataset.value = value;
    parts.check.dataset.keys = hostKey + ' ' + memberKey;
    say('Connected.');
  }

  function showPath(slot, path, rtt) {
    if (request === 'host' && slot !== 1) return;
    parts.path.hidden = false;
    parts.path.dataset.path = path;
    parts.path.dataset.rtt = String(rtt);
    parts.path.textContent = (path === 'relayed' ? 'Relayed through the lobby\'s TURN server'
                                                 : 'Direct') +
        (rtt >= 0 ? ', round trip ' + rtt + ' ms' : '');
  }

  function showFailure(why) {
    say(why);
    parts.status.dataset.failed = why;
  }

  return {
    build: build,
    takeRequest: takeRequest,
    online: function () { return request !== ''; },
    hooks: {
      onlineRoom: showRoom,
      onlineCheck: showCheck,
      onlinePath: showPath,
      onlineFailed: showFailure,
      onlineEnded: function (line) {
        say(line);
        parts.status.dataset.ended = line;
      },
      onlineStarted: function () {
        parts.status.dataset.started = String(performance.now());
        if (started) started();
      },
    },
    // Called when the match begins.
    onStart: function (then) { started = then; },
  };
})();
