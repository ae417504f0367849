// The page's side of the web host (src/hosts/web_host.cpp) and of the
// WebSocket line (src/platform/comm_web.cpp): the canvas, input, sound,
// title, clipboard, saved files and the line's sockets. Whatever happens
// in the page wakes the program's idle wait.
mergeInto(LibraryManager.library, {
  $QBX: {
    W: 640,
    H: 480,
    events: [],
    wake: null,       // resolves the pending wait
    timer: 0,
    started: 0,
    image: null,      // the canvas's copy of the screen, as RGBA
    context: null,
    audio: null,
    clipboard: '',
    held: {},         // keys down, for the key-ups a lost focus owes
    buttons: 0,
    lines: [],
    saving: false,
    saveAgain: false,
    firstFrameMs: 0,  // page time of the first present, for measurements
    afterPresent: null,  // what lies over the canvas follows the new frame

    // Field order of web_host.cpp: type, key, char, mods, x, y, button.
    push: function(type, key, ch, mods, x, y, button) {
      QBX.events.push([type, key, ch, mods, x, y, button]);
      QBX.rouse();
    },
    rouse: function() {
      var wake = QBX.wake;
      if (!wake) return;
      QBX.wake = null;
      clearTimeout(QBX.timer);
      wake();
    },
    // At once, yet after the browser has had its turn (a timer of 0 waits 4 ms).
    soon: function(f) {
      var channel = new MessageChannel();
      channel.port1.onmessage = function() { f(); };
      channel.port2.postMessage(0);
    },
    mods: function(e) { return (e.altKey ? 1 : 0) | (e.shiftKey ? 2 : 0) | (e.ctrlKey ? 4 : 0); },
    // The platform's key codes are the DOM's keyCode values for the keys it knows.
    keyOf: function(e) {
      var k = e.keyCode;
      if ((k >= 65 && k <= 90) || (k >= 48 && k <= 57) || (k >= 112 && k <= 123)) return k;
      if ([8, 9, 13, 16, 17, 18, 27, 32, 33, 34, 35, 36, 37, 38, 39, 40, 45, 46].indexOf(k) >= 0) return k;
      return 0;
    },
    // A typed character the program's 8-bit text can hold; an Alt or Ctrl
    // chord is a key, not text.
    charOf: function(e) {
      if (e.altKey || e.ctrlKey || e.metaKey || e.key.length !== 1) return 0;
      var c = e.key.charCodeAt(0);
      return c >= 0x20 && c !== 0x7F && c <= 0xFF ? c : 0;
    },
    // The browser keeps these for itself: reload, full screen, its tools.
    browserKey: function(e) { return e.keyCode === 116 || e.keyCode === 122 || e.keyCode === 123; },
    onKey: function(e, down) {
      var key = QBX.keyOf(e), ch = down ? QBX.charOf(e) : 0;
      if (!key && !ch) return;
      if (!QBX.browserKey(e)) e.preventDefault();
      if (key) {
        if (down) QBX.held[key] = 1; else delete QBX.held[key];
        QBX.push(down ? 1 : 2, key, 0, QBX.mods(e), 0, 0, 0);
      }
      if (ch) QBX.push(3, 0, ch, 0, 0, 0, 0);
    },
    // Lost focus: what was held is let go, as far as the program knows.
    onBlur: function() {
      Object.keys(QBX.held).forEach(function(key) { QBX.push(2, +key, 0, 0, 0, 0, 0); });
      QBX.held = {};
      for (var b = 0; b < 3; ++b)
        if (QBX.buttons & (1 << b)) QBX.push(6, 0, 0, 0, -1, -1, b);
      QBX.buttons = 0;
    },
    // Page pixels to screen pixels; outside the canvas the values lie outside the screen.
    at: function(e) {
      var r = Module.canvas.getBoundingClientRect();
      return [Math.floor((e.clientX - r.left) * QBX.W / r.width), Math.floor((e.clientY - r.top) * QBX.H / r.height)];
    },
    buttonOf: function(e) { return e.button === 0 ? 0 : e.button === 2 ? 1 : e.button === 1 ? 2 : -1; },
    onMouse: function(e, type) {
      var p = QBX.at(e), b = type === 4 ? 0 : QBX.buttonOf(e);
      if (b < 0) return;
      if (type === 5) {
        if (e.target !== Module.canvas) return;
        QBX.buttons |= 1 << b;
        Module.canvas.focus();
      }
      if (type === 6) {
        if (!(QBX.buttons & (1 << b))) return;
        QBX.buttons &= ~(1 << b);
      }
      if (type === 4 && e.target !== Module.canvas && !QBX.buttons) return;
      e.preventDefault();
      QBX.push(type, 0, 0, QBX.mods(e), p[0], p[1], b);
    },
    fit: function(scale) {
      var s = scale || Math.max(1, Math.floor(Math.min(window.innerWidth / QBX.W, window.innerHeight / QBX.H)));
      Module.canvas.style.width = QBX.W * s + 'px';
      Module.canvas.style.height = QBX.H * s + 'px';
    },
    // An XBM picture (1 = black, rows of whole bytes, least significant bit
    // first) as a data URL; mask 1 = opaque, no mask: all opaque.
    pictureUrl: function(width, height, bits, mask) {
      var c = document.createElement('canvas');
      c.width = width;
      c.height = height;
      var g = c.getContext('2d'), img = g.createImageData(width, height), row = (width + 7) >> 3;
      for (var y = 0; y < height; ++y)
        for (var x = 0; x < width; ++x) {
          var i = y * row + (x >> 3), bit = 1 << (x & 7), o = (y * width + x) * 4;
          var v = (HEAPU8[bits + i] & bit) ? 0 : 255;
          img.data[o] = img.data[o + 1] = img.data[o + 2] = v;
          img.data[o + 3] = !mask || (HEAPU8[mask + i] & bit) ? 255 : 0;
        }
      g.putImageData(img, 0, 0);
      return c.toDataURL();
    },
  },

  qbx_host_start__deps: ['$QBX'],
  qbx_host_start: function(scale) {
    var canvas = Module.canvas;
    canvas.width = QBX.W;
    canvas.height = QBX.H;
    canvas.tabIndex = 0;
    QBX.context = canvas.getContext('2d');
    QBX.image = QBX.context.createImageData(QBX.W, QBX.H);
    QBX.started = performance.now();
    QBX.fit(scale);
    window.addEventListener('resize', function() { QBX.fit(scale); });
    canvas.addEventListener('keydown', function(e) { QBX.onKey(e, true); });
    canvas.addEventListener('keyup', function(e) { QBX.onKey(e, false); });
    canvas.addEventListener('blur', QBX.onBlur);
    canvas.addEventListener('mousedown', function(e) { QBX.onMouse(e, 5); });
    window.addEventListener('mouseup', function(e) { QBX.onMouse(e, 6); });
    window.addEventListener('mousemove', function(e) { QBX.onMouse(e, 4); });
    canvas.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    document.addEventListener('paste', function(e) {
      QBX.clipboard = e.clipboardData.getData('text/plain');
    });
    canvas.focus();
  },

  // Only the changed rectangles are converted (0x00RRGGBB to RGBA) and uploaded.
  qbx_present__deps: ['$QBX'],
  qbx_present: function(pixels, rects, count) {
    var data = QBX.image.data, src = pixels >> 2;
    QBX.firstFrameMs = QBX.firstFrameMs || performance.now();
    for (var i = 0; i < count; ++i) {
      var x0 = HEAP32[(rects >> 2) + i * 4], y0 = HEAP32[(rects >> 2) + i * 4 + 1];
      var w = HEAP32[(rects >> 2) + i * 4 + 2], h = HEAP32[(rects >> 2) + i * 4 + 3];
      for (var y = y0; y < y0 + h; ++y)
        for (var x = x0, p = y * QBX.W + x0; x < x0 + w; ++x, ++p) {
          var c = HEAPU32[src + p], o = p * 4;
          data[o] = c >> 16 & 255;
          data[o + 1] = c >> 8 & 255;
          data[o + 2] = c & 255;
          data[o + 3] = 255;
        }
      QBX.context.putImageData(QBX.image, 0, 0, x0, y0, w, h);
    }
    if (QBX.afterPresent) QBX.afterPresent();
  },

  qbx_next_event__deps: ['$QBX'],
  qbx_next_event: function(out) {
    var e = QBX.events.shift();
    if (!e) return 0;
    for (var i = 0; i < e.length; ++i) HEAP32[(out >> 2) + i] = e[i];
    return 1;
  },

  // Gives control back to the browser until something happens or ms pass (-1: no limit).
  qbx_wait__deps: ['$QBX'],
  qbx_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      if (QBX.events.length || ms === 0) return QBX.soon(wakeUp);
      QBX.wake = wakeUp;
      if (ms > 0) QBX.timer = setTimeout(QBX.rouse, ms);
    });
  },

  qbx_now__deps: ['$QBX'],
  qbx_now: function() { return performance.now() - QBX.started; },

  qbx_beep__deps: ['$QBX'],
  qbx_beep: function() {
    try {
      var a = QBX.audio = QBX.audio || new AudioContext();
      var tone = a.createOscillator(), level = a.createGain();
      tone.type = 'square';
      tone.frequency.value = 880;
      level.gain.value = 0.1;
      tone.connect(level).connect(a.destination);
      tone.start();
      tone.stop(a.currentTime + 0.12);
    } catch (e) {
      // No sound: the beep is silent.
    }
  },

  qbx_hidden: function() { return document.hidden ? 1 : 0; },

  qbx_set_cursor__deps: ['$QBX'],
  qbx_set_cursor: function(width, height, hotX, hotY, bits, mask) {
    Module.canvas.style.cursor = width ? 'url(' + QBX.pictureUrl(width, height, bits, mask) + ') ' + hotX + ' ' + hotY + ', auto' : 'default';
  },

  qbx_set_icon__deps: ['$QBX'],
  qbx_set_icon: function(width, height, bits) {
    var link = document.querySelector('link[rel=icon]') || document.head.appendChild(document.createElement('link'));
    link.rel = 'icon';
    link.href = QBX.pictureUrl(width, height, bits, 0);
  },

  qbx_set_title: function(title) { document.title = UTF8ToString(title); },

  qbx_set_clipboard__deps: ['$QBX'],
  qbx_set_clipboard: function(text) {
    QBX.clipboard = UTF8ToString(text);
    if (navigator.clipboard) navigator.clipboard.writeText(QBX.clipboard).catch(function() {});
  },

  qbx_clipboard__deps: ['$QBX'],
  qbx_clipboard: function() {
    var size = lengthBytesUTF8(QBX.clipboard) + 1, text = _malloc(size);
    stringToUTF8(QBX.clipboard, text, size);
    return text;
  },

  // The saved files go to the browser's storage; a write meanwhile saves again after.
  qbx_save_files__deps: ['$QBX'],
  qbx_save_files: function() {
    if (QBX.saving) return void (QBX.saveAgain = true);
    QBX.saving = true;
    FS.syncfs(false, function(e) {
      if (e) err('quillbex: the files could not be saved in the browser: ' + e);
      QBX.saving = false;
      if (QBX.saveAgain) {
        QBX.saveAgain = false;
        _qbx_save_files();
      }
    });
  },

  // --- the line: one WebSocket a port, its bytes as binary messages ---

  qbx_line_default__deps: ['$QBX'],
  qbx_line_default: function(buf, size) {
    stringToUTF8((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/line', buf, size);
  },

  // 1 when the socket is on its way; 0 with why in buf otherwise.
  qbx_line_open__deps: ['$QBX'],
  qbx_line_open: function(id, url, buf, size) {
    var line = {socket: null, received: [], pending: 0, ended: '', opened: false};
    try {
      line.socket = new WebSocket(UTF8ToString(url));
    } catch (e) {
      stringToUTF8(String(e.message || e), buf, size);
      return 0;
    }
    line.socket.binaryType = 'arraybuffer';
    line.socket.onopen = function() { line.opened = true; QBX.rouse(); };
    line.socket.onmessage = function(e) {
      if (!(e.data instanceof ArrayBuffer)) return;
      line.received.push(new Uint8Array(e.data));
      line.pending += e.data.byteLength;
      QBX.rouse();
    };
    line.socket.onclose = function(e) {
      line.ended = !line.opened ? 'the connection could not be made' :
        'the connection was closed by the far side' + (e.reason ? ' (' + e.reason + ')' : '');
      QBX.rouse();
    };
    QBX.lines[id] = line;
    return 1;
  },

  qbx_line_close__deps: ['$QBX'],
  qbx_line_close: function(id) {
    var line = QBX.lines[id];
    if (!line) return;
    line.socket.onopen = line.socket.onmessage = line.socket.onclose = null;
    line.socket.close();
    QBX.lines[id] = null;
  },

  // 0 connecting, 1 open, 2 ended (why in buf).
  qbx_line_state__deps: ['$QBX'],
  qbx_line_state: function(id, buf, size) {
    var line = QBX.lines[id];
    if (!line) return 2;
    if (line.ended) stringToUTF8(line.ended, buf, size);
    return line.ended ? 2 : line.opened ? 1 : 0;
  },

  qbx_line_pending__deps: ['$QBX'],
  qbx_line_pending: function(id) { return QBX.lines[id] ? QBX.lines[id].pending : 0; },

  qbx_line_read__deps: ['$QBX'],
  qbx_line_read: function(id, buf, size) {
    var line = QBX.lines[id], got = 0;
    while (line && got < size && line.received.length) {
      var chunk = line.received[0], n = Math.min(chunk.length, size - got);
      HEAPU8.set(chunk.subarray(0, n), buf + got);
      got += n;
      if (n === chunk.length) line.received.shift();
      else line.received[0] = chunk.subarray(n);
    }
    if (line) line.pending -= got;
    return got;
  },

  qbx_line_send__deps: ['$QBX'],
  qbx_line_send: function(id, bytes, size) {
    QBX.lines[id].socket.send(HEAPU8.slice(bytes, bytes + size));
  },

  // --- pictures, coded by the browser ---

  qbx_save_png: function(pixels, width, height, path) {
    return Asyncify.handleAsync(async function() {
      try {
        var c = new OffscreenCanvas(width, height), g = c.getContext('2d'), img = g.createImageData(width, height);
        for (var p = 0; p < width * height; ++p) {
          var v = HEAPU32[(pixels >> 2) + p];
          img.data.set([v >> 16 & 255, v >> 8 & 255, v & 255, 255], p * 4);
        }
        g.putImageData(img, 0, 0);
        var blob = await c.convertToBlob({type: 'image/png'});
        FS.writeFile(UTF8ToString(path), new Uint8Array(await blob.arrayBuffer()));
        return 1;
      } catch (e) {
        return 0;
      }
    });
  },

  qbx_load_png: function(path, width, height) {
    return Asyncify.handleAsync(async function() {
      try {
        var bitmap = await createImageBitmap(new Blob([FS.readFile(UTF8ToString(path))]));
        var c = new OffscreenCanvas(bitmap.width, bitmap.height), g = c.getContext('2d');
        g.drawImage(bitmap, 0, 0);
        var data = g.getImageData(0, 0, bitmap.width, bitmap.height).data, out = _malloc(data.length);
        HEAPU8.set(data, out);
        HEAP32[width >> 2] = bitmap.width;
        HEAP32[height >> 2] = bitmap.height;
        return out;
      } catch (e) {
        return 0;
      }
    });
  },
});
