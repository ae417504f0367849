// The page's side of the modern terminal in the browser
// (src/link/vtmodern_web.cpp): an xterm.js Terminal in an element laid over
// the console window's cells on the canvas. The keyboard and the mouse stay
// with the canvas (the element lets them through), so the program keeps its
// one input path; the terminal only parses, draws and answers.
mergeInto(LibraryManager.library, {
  $QBXTerm__deps: ['$QBX'],
  $QBXTerm: {
    term: null,
    box: null,
    fontSize: 0,
    cursorShown: true,
    focusedOnce: false,

    // What the terminal answers the host, as bytes for the line.
    answer: function(bytes) {
      var p = _malloc(bytes.length);
      HEAPU8.set(bytes, p);
      _qbx_term_answer(p, bytes.length);
      _free(p);
    },
    // The cursor's visibility (DECTCEM) as the host sets it; xterm.js keeps it to itself.
    watchCursor: function(term) {
      function mode(shown) {
        return function(params) {
          if (params.indexOf(25) >= 0) QBXTerm.cursorShown = shown;
          return false;
        };
      }
      term.parser.registerCsiHandler({prefix: '?', final: 'h'}, mode(true));
      term.parser.registerCsiHandler({prefix: '?', final: 'l'}, mode(false));
      term.parser.registerEscHandler({final: 'c'}, function() { QBXTerm.cursorShown = true; return false; });
    },
    // A font for the canvas's scale; the element is then scaled to the
    // cells' exact size, so its grid lies on the console's. (Hidden, it is
    // still laid out: xterm.js measures its font only in a shown element.)
    fit: function(width, height) {
      var size = Math.max(6, Math.round(height / QBXTerm.term.rows * 0.8));
      if (size !== QBXTerm.fontSize) QBXTerm.term.options.fontSize = QBXTerm.fontSize = size;
      var screen = QBXTerm.box.querySelector('.xterm-screen');
      if (!screen || !screen.offsetWidth) return;
      QBXTerm.box.style.transform = 'scale(' + width / screen.offsetWidth + ',' + height / screen.offsetHeight + ')';
    },
  },

  qbx_term_open__deps: ['$QBXTerm', 'malloc', 'free'],
  qbx_term_open: function(rows, columns, scrollback) {
    if (QBXTerm.term) QBXTerm.term.dispose();
    if (!QBXTerm.box) {
      var box = QBXTerm.box = document.body.appendChild(document.createElement('div'));
      box.id = 'terminal';
      box.style.cssText = 'position:absolute;visibility:hidden;pointer-events:none;transform-origin:0 0;';
      QBX.afterPresent = function() { _qbx_term_frame(); };
      window.addEventListener('resize', QBX.afterPresent);
    }
    var term = QBXTerm.term = new Terminal({
      rows: rows, cols: columns, scrollback: scrollback, fontFamily: "'Courier New', 'Liberation Mono', monospace",
      cursorStyle: 'block', cursorInactiveStyle: 'block', cursorBlink: false,
      theme: {background: '#ffffff', foreground: '#000000', cursor: '#000000', cursorAccent: '#ffffff',
        selectionBackground: '#000000', selectionForeground: '#ffffff', selectionInactiveBackground: '#000000'},
    });
    QBXTerm.fontSize = 0;
    QBXTerm.cursorShown = true;
    QBXTerm.focusedOnce = false;
    term.open(QBXTerm.box);
    // Its text field must never take the keyboard from the canvas.
    term.textarea.tabIndex = -1;
    term.textarea.addEventListener('focus', function() { Module.canvas.focus(); });
    term.onData(function(d) { QBXTerm.answer(new TextEncoder().encode(d)); });
    term.onBinary(function(d) { QBXTerm.answer(Uint8Array.from(d, function(c) { return c.charCodeAt(0) & 255; })); });
    term.onBell(function() { _qbx_term_bell(); });
    QBXTerm.watchCursor(term);
  },

  qbx_term_write__deps: ['$QBXTerm'],
  qbx_term_write: function(bytes, count) { QBXTerm.term.write(HEAPU8.slice(bytes, bytes + count)); },

  // A rectangle of screen pixels, through the canvas's scale to the page's.
  qbx_term_place__deps: ['$QBXTerm'],
  qbx_term_place: function(left, top, width, height) {
    var r = Module.canvas.getBoundingClientRect(), sx = r.width / QBX.W, sy = r.height / QBX.H, box = QBXTerm.box;
    box.style.left = window.scrollX + r.left + left * sx + 'px';
    box.style.top = window.scrollY + r.top + top * sy + 'px';
    box.style.visibility = 'visible';
    QBXTerm.fit(width * sx, height * sy);
    // xterm.js draws no cursor before it first had the focus, which only a
    // shown element takes; the canvas takes it back at once.
    if (!QBXTerm.focusedOnce) QBXTerm.term.focus();
    QBXTerm.focusedOnce = true;
  },

  qbx_term_hide__deps: ['$QBXTerm'],
  qbx_term_hide: function() { QBXTerm.box.style.visibility = 'hidden'; },

  qbx_term_select__deps: ['$QBXTerm'],
  qbx_term_select: function(row, column, length) {
    var t = QBXTerm.term;
    if (length > 0) t.select(column, t.buffer.active.viewportY + row, length);
    else if (t.hasSelection()) t.clearSelection();
  },

  qbx_term_cell__deps: ['$QBXTerm'],
  qbx_term_cell: function(row, column) {
    var b = QBXTerm.term.buffer.active, line = b.getLine(b.viewportY + row), cell = line && line.getCell(column);
    if (!cell || cell.getWidth() === 0 || cell.getChars() === '') return 32;
    return cell.getChars().codePointAt(0) | (cell.isBold() ? 1 << 24 : 0) | (cell.isInverse() ? 2 << 24 : 0);
  },

  qbx_term_cursor__deps: ['$QBXTerm'],
  qbx_term_cursor: function() {
    var b = QBXTerm.term.buffer.active;
    return b.cursorY << 8 | b.cursorX | (QBXTerm.cursorShown ? 1 << 16 : 0);
  },

  qbx_term_scroll__deps: ['$QBXTerm'],
  qbx_term_scroll: function(lines) { QBXTerm.term.scrollLines(-lines); },

  qbx_term_view_offset__deps: ['$QBXTerm'],
  qbx_term_view_offset: function() {
    var b = QBXTerm.term.buffer.active;
    return b.baseY - b.viewportY;
  },

  qbx_term_scrollback__deps: ['$QBXTerm'],
  qbx_term_scrollback: function() { return QBXTerm.term.buffer.active.baseY; },

  qbx_term_modes__deps: ['$QBXTerm'],
  qbx_term_modes: function() {
    var m = QBXTerm.term.modes;
    return (m.applicationCursorKeysMode ? 1 : 0) | (m.bracketedPasteMode ? 2 : 0);
  },
});
