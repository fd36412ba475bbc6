// The reader as an element of a page: <rivex-reader>, one run of the program at a time on
// its own screen. It fits the screen to its place at any pixel ratio, takes the reader's
// keys only while the screen has focus, keeps the screen's 25 rows as text for assistive
// technology and for copying, opens dropped or chosen files (or a magazine named by `src`,
// of the page's own origin) as a new magazine, and with `links` keeps the page's address
// on where the reader is, so that a link opens there. It paints only when the picture has
// changed: an idle screen costs the page nothing.
//
//   <script src="reader.js"></script>
//   <rivex-reader src="mags/zyran-1995.zip" links></rivex-reader>
//
// The program (rivex.js and rivex.wasm, or rivex-file.js for a page opened from a file)
// is loaded from the folder of this script, once for every reader on the page.
'use strict';

(() => {
  const HERE = new URL('.', document.currentScript.src);
  const WIDTH = 720, HEIGHT = 540, ROWS = 25, COLUMNS = 80;  // the 4:3 screen the program draws
  const KEY = { up: [0, 72], down: [0, 80], pageUp: [0, 73], pageDown: [0, 81], enter: [13], esc: [27] };
  const isKey = (codes, key) => codes?.join() === key.join();
  const SWIPE_PX = 24;
  const WALK_CAP = 20000;  // the most keys a walk to a place presses

  const STYLE = `
    rivex-reader { display: block; min-width: 0; color: #ccc; font: 15px/1.4 sans-serif; }
    .rivex-monitor { position: relative; margin: 0 auto; background: #000; }
    .rivex-monitor:fullscreen { display: flex; align-items: center; justify-content: center; }
    .rivex-frame { position: relative; margin: 0 auto; }
    .rivex-canvas { display: block; width: 100%; height: 100%; outline: none; }
    .rivex-canvas:focus-visible { box-shadow: 0 0 0 3px #79f; }
    .rivex-text { position: absolute; inset: 0; margin: 0; overflow: hidden; color: transparent;
      font-family: 'DejaVu Sans Mono', 'Courier New', monospace; white-space: pre; cursor: text;
      touch-action: none; user-select: text; }
    .rivex-text div { height: 4%; transform-origin: 0 50%; }
    .rivex-text ::selection { background: rgba(90, 140, 255, .45); color: transparent; }
    .rivex-status { position: absolute; inset: 0; display: flex; flex-direction: column; gap: 12px;
      align-items: center; justify-content: center; color: #ddd; text-align: center; padding: 16px; }
    .rivex-status progress { width: min(60%, 320px); }
    .rivex-status.failed { color: #fc6; }
    .rivex-bar { margin: 8px 0; display: flex; gap: 8px; flex-wrap: wrap; align-items: center;
      justify-content: center; }
    .rivex-bar button, .rivex-bar label { font: inherit; padding: 4px 12px; background: #333; color: #eee;
      border: 1px solid #666; border-radius: 4px; cursor: pointer; }
    .rivex-bar button:focus-visible, .rivex-bar label:focus-within { outline: 3px solid #79f; outline-offset: 1px; }
    .rivex-files { position: absolute; width: 1px; height: 1px; opacity: 0; }
    .rivex-message { min-height: 1.4em; color: #fc6; }
    .rivex-hidden-text { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%);
      white-space: nowrap; }
    rivex-reader.dragging .rivex-monitor { outline: 3px dashed #fc6; }
    rivex-reader [hidden] { display: none !important; }`;

  // Code page 437 as Unicode, for the text layer: the glyphs of the control codes, ASCII,
  // and the upper half as the ZIP reader knows it.
  const LOW = ' ☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼';
  const CP437 = Array.from({ length: 256 }, (_, c) =>
    c < 32 ? LOW[c] : c < 127 ? String.fromCharCode(c) : c === 127 ? '⌂' : RivexZip.cp437([c]));

  // A screen's rows as text, and what they show: its kind and the highlighted row.
  function rowsOf(cells) {
    const rows = [];
    for (let r = 0; r < ROWS; ++r) {
      let text = '';
      for (let c = 0; c < COLUMNS; ++c) text += CP437[cells[2 * (r * COLUMNS + c)]];
      rows.push(text);
    }
    return rows;
  }
  const attrOf = (cells, column, row) => cells[2 * ((row - 1) * COLUMNS + column - 1) + 1];
  // The first row of `from`..`to` (1-based) that is highlighted, or 0.
  function highlighted(cells, from, to) {
    for (let r = from; r <= to; ++r) if (attrOf(cells, 1, r) === 13) return r;
    return 0;
  }
  // Which of the reader's screens `cells` show: the issue menu (list rows 8 to 14), the
  // article menu (rows 3 to 12), a page of an article, or something else.
  function screenOf(cells, rows) {
    if (!cells) return { kind: 'picture' };
    if (attrOf(cells, 1, 25) === 0x57 && rows[24].includes('ESC quit')) return { kind: 'pager' };
    if (rows[15].includes('an\u2500issue')) return { kind: 'issues', first: 8, last: 14, row: highlighted(cells, 8, 14) };
    if (rows[12].includes('an\u2500article')) return { kind: 'articles', first: 3, last: 12, row: highlighted(cells, 3, 12) };
    return { kind: 'other' };
  }
  // The number of an issue as the program takes it from the file name on a menu row.
  function issueNumberOf(row) {
    const found = /^[^.\s]*\.(\S{0,3})/.exec(row);
    return found && /^\d+$/.test(found[1]) ? Number(found[1]) : 0;
  }
  // How many rows the view moved between two pages of an article (positive: on through the
  // article); null when they share no row of text, 0 when they are the same.
  function shiftOf(before, after) {
    const same = (from, to, count) => {
      let text = false;
      for (let i = 0; i < count; ++i) {
        if (before[from + i] !== after[to + i]) return false;
        text ||= before[from + i].trim() !== '';
      }
      return text;
    };
    if (before.slice(0, 24).join() === after.slice(0, 24).join()) return 0;
    for (let s = 1; s < 24; ++s) {
      if (same(s, 0, 24 - s)) return s;
      if (same(0, s, 24 - s)) return -s;
    }
    return null;
  }

  // Where the reader is, from the screen it settled on and the one before it: the issue
  // open, the article chosen in its menu (the menu's first row is article `top`) and the
  // article line on the first row of the page shown.
  function placeAfter(place, before, screen, rows, key) {
    switch (screen.kind) {
      case 'issues':
        return { kind: 'issues', issue: issueNumberOf(rows[screen.row - 1] ?? '') };
      case 'articles': {
        if (place.kind === 'issues') return { kind: 'articles', issue: place.issue, top: 1, article: 1 };
        if (place.kind !== 'articles' && place.kind !== 'pager') return { kind: 'articles', issue: null, top: 1, article: 1 };
        let top = place.top;
        if (place.kind === 'articles' && screen.row === place.row && before && before.join() !== rows.join()) {
          top += isKey(key, KEY.up) ? -1 : 1;  // the highlight stayed on its row: the list scrolled
        }
        return { kind: 'articles', issue: place.issue, top, article: top + screen.row - screen.first, row: screen.row };
      }
      case 'pager': {
        if (place.kind === 'articles') return { ...place, kind: 'pager', line: 1 };
        if (place.kind !== 'pager') return { kind: 'pager', issue: null, article: null, line: 1 };
        let shift = shiftOf(before, rows);
        if (shift === null) shift = isKey(key, KEY.pageUp) ? -24 : isKey(key, KEY.pageDown) ? 24 : 0;
        return { ...place, line: Math.max(1, place.line + shift) };
      }
      default:
        return { kind: screen.kind };
    }
  }

  // An address's place, from its fragment "#issue=3&article=2&line=25": the article menu of
  // issue 3 with article 2 chosen, then page of it from line 25 on.
  function placeOfHash(hash) {
    const fields = new URLSearchParams(hash.replace(/^#/, ''));
    const number = name => (/^\d{1,5}$/.test(fields.get(name) ?? '') ? Number(fields.get(name)) : null);
    const issue = number('issue');
    if (issue === null) return null;
    return { issue, article: number('article'), line: number('article') === null ? null : number('line') };
  }
  function hashOfPlace(place) {
    if (place.issue === null || place.issue === undefined) return '';
    if (place.kind === 'articles') return `#issue=${place.issue}&article=${place.article}`;
    if (place.kind === 'pager') return `#issue=${place.issue}&article=${place.article}&line=${place.line}`;
    return '';
  }

  // The next key on the way to `target` from `place`, or null when it has been reached or
  // cannot be (the way stopped moving).
  function stepTo(target, place, screen, moved) {
    if (!moved) return null;
    if (place.kind === 'issues') return place.issue === target.issue ? KEY.enter : KEY.down;
    if (place.kind === 'articles' && target.article !== null && place.issue === target.issue) {
      if (place.article === target.article) return target.line === null ? null : KEY.enter;
      return place.article < target.article ? KEY.down : null;
    }
    if (place.kind === 'pager' && target.line !== null && place.line < target.line) {
      return target.line - place.line >= 24 ? KEY.pageDown : KEY.down;
    }
    return null;
  }

  function reached(target, place) {
    if (place.issue !== target.issue) return false;
    if (target.article === null) return place.kind === 'articles';
    if (place.article !== target.article) return false;
    return target.line === null ? place.kind === 'articles' : place.kind === 'pager' && place.line === target.line;
  }

  // The program, loaded once for every reader: its script, and the WebAssembly compiled
  // once with the progress of its download reported on the way.
  const served = location.protocol !== 'file:';
  let script = null, compiled = null;
  const progressWatchers = new Set();
  class LoadError extends Error {}
  function loadScript() {
    script ??= new Promise((resolve, reject) => {
      const element = document.createElement('script');
      element.src = new URL(served ? 'rivex.js' : 'rivex-file.js', HERE).href;
      element.onload = resolve;
      element.onerror = () => reject(new LoadError(`${element.src.split('/').pop()} did not arrive`));
      document.head.append(element);
    });
    return script;
  }
  function compile() {
    compiled ??= (async () => {
      const url = new URL('rivex.wasm', HERE);
      let response;
      try {
        response = await fetch(url, { credentials: 'same-origin' });
      } catch (error) {
        throw new LoadError('rivex.wasm did not arrive');
      }
      if (!response.ok) throw new LoadError(`rivex.wasm was not found (HTTP ${response.status})`);
      // A compressed download says only its packed size: then the bytes come uncounted.
      const total = response.headers.has('Content-Encoding') ? 0 : Number(response.headers.get('Content-Length')) || 0;
      const parts = [];
      let got = 0;
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        got += value.length;
        for (const watch of progressWatchers) watch(got, total);
      }
      const bytes = new Uint8Array(got);
      let at = 0;
      for (const part of parts) { bytes.set(part, at); at += part.length; }
      try {
        return await WebAssembly.compile(bytes);
      } catch (error) {
        throw new LoadError('rivex.wasm is damaged');
      }
    })();
    return compiled;
  }

  let styled = false;
  let audio = null, oscillator = null;  // one speaker for the page
  function tone(hz) {
    try {
      if (hz === 0) {
        if (oscillator) oscillator.stop();
        oscillator = null;
        return;
      }
      // The browser allows sound only after the user has done something on the page.
      if (!audio) audio = new AudioContext();
      if (audio.state !== 'running') return;
      if (!oscillator) {
        oscillator = audio.createOscillator();
        oscillator.type = 'square';
        const gain = audio.createGain();
        gain.gain.value = 0.1;
        oscillator.connect(gain).connect(audio.destination);
        oscillator.start();
      }
      oscillator.frequency.value = hz;
    } catch (e) {
      oscillator = null;  // no sound on this machine: the speaker stays silent
    }
  }

  function element(tag, properties = {}, ...children) {
    const made = Object.assign(document.createElement(tag), properties);
    made.append(...children);
    return made;
  }

  class RivexReader extends HTMLElement {
    connectedCallback() {
      if (this.monitor) return;
      if (!styled) {
        document.head.append(element('style', { textContent: STYLE }));
        styled = true;
      }
      // What the reader has seen, for anyone who wants to know (the tests among them).
      this.notes = {
        runs: 0, keyWaits: 0, shown: 0, painted: 0, frames: 0, shownTimes: [], firstShownMs: null,
        firstKeyWaitMs: null, ended: false, status: null, place: { kind: 'loading' }, rows: [],
      };
      this.build();
      this.run = null;
      this.picture = null;        // the newest picture, as ImageData
      this.frameRequested = false;
      this.plan = [];             // keys to press one at a time, at each key wait
      this.opening = 0;
      this.fit();
      this.watchFit();
      this.load();
    }

    build() {
      const id = `rivex-${Math.random().toString(36).slice(2, 8)}`;
      this.canvas = element('canvas', {
        className: 'rivex-canvas', tabIndex: 0, width: WIDTH, height: HEIGHT,
      });
      this.canvas.setAttribute('role', 'application');
      this.canvas.setAttribute('aria-label', 'Magazine screen');
      this.canvas.setAttribute('aria-describedby', `${id}-help`);
      this.context = this.canvas.getContext('2d', { alpha: false });
      this.source = element('canvas', { width: WIDTH, height: HEIGHT });  // the picture as drawn
      this.between = element('canvas');                                   // at a whole factor
      this.text = element('div', { className: 'rivex-text' });
      this.text.setAttribute('role', 'document');
      this.text.setAttribute('aria-label', 'Text of the screen');
      this.rowElements = Array.from({ length: ROWS }, () => element('div'));
      this.text.append(...this.rowElements);
      this.status = element('div', { className: 'rivex-status' },
                            element('span', { textContent: 'Loading the reader\u2026' }),
                            element('progress', { max: 1 }));
      this.status.setAttribute('role', 'status');
      this.frame = element('div', { className: 'rivex-frame' }, this.canvas, this.text, this.status);
      this.monitor = element('div', { className: 'rivex-monitor' }, this.frame);
      this.live = element('div', { className: 'rivex-hidden-text' });
      this.live.setAttribute('aria-live', 'polite');
      const help = element('p', {
        id: `${id}-help`, className: 'rivex-hidden-text',
        textContent: 'Up and Down choose, Enter opens, Escape goes back; in an article Page Up and Page Down ' +
                     'turn the pages. Tab leaves the screen.',
      });

      const button = (label, className, action) => {
        const made = element('button', { type: 'button', className, textContent: label });
        made.addEventListener('click', action);
        return made;
      };
      this.files = element('input', { className: 'rivex-files', type: 'file', multiple: true });
      this.files.accept = '.zip,application/zip,*/*';
      this.files.addEventListener('change', () => {
        this.open(this.files.files);
        this.files.value = '';
      });
      this.again = button('Read again', 'rivex-again', () => this.readAgain());
      this.again.hidden = true;
      this.copy = button('Copy link', 'rivex-copy', () => this.copyLink());
      this.copy.hidden = !this.hasAttribute('links');
      this.message = element('span', { className: 'rivex-message' });
      this.message.setAttribute('role', 'status');
      const bar = element('div', { className: 'rivex-bar' },
        button('Esc', 'rivex-escape', () => { this.press(KEY.esc); this.canvas.focus(); }),
        element('label', {}, 'Open issue files or a ZIP\u2026', this.files),
        this.again,
        button('Full screen', 'rivex-full', () => this.fullScreen()),
        this.copy, this.message);
      this.bar = bar;
      this.append(this.monitor, bar, this.live, help);
      this.listen();
    }

    listen() {
      this.canvas.addEventListener('keydown', event => {
        const codes = RivexKeys.codesOfKey(event);
        if (codes === null) return;
        event.preventDefault();  // the reader's own key: no scrolling of the page
        if (this.notes.ended && isKey(codes, KEY.enter)) this.readAgain(); else this.press(codes);
      });
      // A click on the text gives the screen its keys, unless it selected some of it.
      this.text.addEventListener('mouseup', () => {
        if (document.getSelection().isCollapsed) this.canvas.focus({ preventScroll: true });
      });
      this.text.addEventListener('touchstart', event => this.touchStart(event), { passive: false });
      this.text.addEventListener('touchend', event => this.touchEnd(event), { passive: false });
      this.addEventListener('dragover', event => {
        event.preventDefault();
        this.classList.add('dragging');
      });
      this.addEventListener('dragleave', () => this.classList.remove('dragging'));
      this.addEventListener('drop', event => {
        event.preventDefault();
        event.stopPropagation();
        this.classList.remove('dragging');
        this.open(event.dataTransfer.files);
      });
      if (this.hasAttribute('links')) {
        window.addEventListener('popstate', () => this.goTo(placeOfHash(location.hash)));
      }
    }

    // The screen at the largest whole factor of CSS pixels that fits its place, or where
    // not even factor 1 fits, as large as fits; in device pixels on the canvas.
    fit() {
      const ratio = window.devicePixelRatio || 1;
      const full = document.fullscreenElement === this.monitor;
      const width = full ? window.innerWidth : this.clientWidth || window.innerWidth;
      const height = full ? window.innerHeight
        : Math.max(window.innerHeight - (this.bar?.offsetHeight ?? 0) - 24, Math.min(window.innerHeight, width * 3 / 4) / 2);
      const factor = Math.floor(Math.min(width / WIDTH, height / HEIGHT));
      const cssWidth = factor >= 1 ? WIDTH * factor : Math.min(width, height * 4 / 3);
      const deviceWidth = Math.max(1, Math.round(cssWidth * ratio));
      const deviceHeight = Math.round(deviceWidth * 3 / 4);
      this.frame.style.width = `${deviceWidth / ratio}px`;
      this.frame.style.height = `${deviceHeight / ratio}px`;
      this.monitor.style.width = full ? '' : `${deviceWidth / ratio}px`;
      const rowHeight = deviceHeight / ratio / ROWS;
      for (const row of this.rowElements) {
        row.style.fontSize = `${rowHeight * 0.8}px`;
        row.style.lineHeight = `${rowHeight}px`;
      }
      this.scaleText(deviceWidth / ratio);
      if (this.canvas.width !== deviceWidth || this.canvas.height !== deviceHeight) {
        this.canvas.width = deviceWidth;
        this.canvas.height = deviceHeight;
        this.notes.painted = -1;
        this.requestPaint();
      }
    }

    // The text's letters stretched to the screen's columns.
    scaleText(width) {
      const probe = element('span', { textContent: 'M'.repeat(COLUMNS) });
      this.rowElements[0].style.transform = 'none';
      this.rowElements[0].append(probe);
      const natural = probe.getBoundingClientRect().width;
      probe.remove();
      if (natural > 0) {
        for (const row of this.rowElements) row.style.transform = `scaleX(${width / natural})`;
      }
    }

    watchFit() {
      const refit = () => this.fit();
      window.addEventListener('resize', refit);
      document.addEventListener('fullscreenchange', refit);
      new ResizeObserver(refit).observe(this);
      // A move to a screen of another pixel ratio fires no resize: a query on the ratio does.
      const watchRatio = () => {
        const query = matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`);
        query.addEventListener('change', () => { refit(); watchRatio(); }, { once: true });
      };
      watchRatio();
    }

    fullScreen() {
      if (document.fullscreenElement) document.exitFullscreen();
      else this.monitor.requestFullscreen?.().catch(() => { this.message.textContent = 'This browser refused full screen.'; });
      this.canvas.focus();
    }

    requestPaint() {
      if (this.frameRequested) return;
      this.frameRequested = true;
      requestAnimationFrame(() => this.paint());
    }

    // The newest picture at the canvas's size: a whole factor of it straight, nearest
    // neighbour; any other size from the picture at the next whole factor above, smoothed,
    // so that every dot keeps its edges and all strokes one width.
    paint() {
      this.frameRequested = false;
      ++this.notes.frames;
      if (!this.picture || this.notes.painted === this.notes.shown) return;
      this.source.getContext('2d').putImageData(this.picture, 0, 0);
      const { width, height } = this.canvas;
      if (width % WIDTH === 0) {
        this.context.imageSmoothingEnabled = false;
        this.context.drawImage(this.source, 0, 0, width, height);
      } else {
        const factor = Math.ceil(width / WIDTH);
        if (this.between.width !== WIDTH * factor) {
          this.between.width = WIDTH * factor;
          this.between.height = HEIGHT * factor;
        }
        const between = this.between.getContext('2d');
        between.imageSmoothingEnabled = false;
        between.drawImage(this.source, 0, 0, this.between.width, this.between.height);
        this.context.imageSmoothingEnabled = true;
        this.context.imageSmoothingQuality = 'high';
        this.context.drawImage(this.between, 0, 0, width, height);
      }
      this.notes.painted = this.notes.shown;
    }

    // Shows the state of loading, or why the reader cannot run; null takes it away.
    say(text, { progress = null, failed = false } = {}) {
      this.status.hidden = text === null;
      if (text === null) return;
      this.status.firstChild.textContent = text;
      this.status.classList.toggle('failed', failed);
      this.status.setAttribute('role', failed ? 'alert' : 'status');
      const bar = this.status.lastChild;
      bar.hidden = failed;
      if (progress === null) bar.removeAttribute('value'); else bar.value = progress;
    }

    async load() {
      const watch = (got, total) => {
        const kb = n => Math.round(n / 1024).toLocaleString('en-US');
        this.say(total ? `Loading the reader\u2026 ${kb(got)} of ${kb(total)} KB` : `Loading the reader\u2026 ${kb(got)} KB`,
                 { progress: total ? got / total : null });
      };
      progressWatchers.add(watch);
      this.say('Loading the reader\u2026');
      try {
        await Promise.all([loadScript(), served ? compile() : null]);
      } catch (error) {
        this.cannotRun(error instanceof LoadError ? error.message : String(error));
        return;
      } finally {
        progressWatchers.delete(watch);
      }
      this.say('Starting\u2026');
      let files = [];
      const src = this.getAttribute('src');
      if (src) {
        try {
          files = await RivexZip.magazineOf([await this.fetchMagazine(src)]);
        } catch (error) {
          this.message.textContent = `${this.why(error, 'That magazine')} The sample magazine is shown instead.`;
          files = [];
        }
      }
      this.start(files, this.hasAttribute('links') ? placeOfHash(location.hash) : null);
    }

    cannotRun(why) {
      this.say(`The reader could not be loaded: ${why}. Check the connection and reload the page.`, { failed: true });
    }

    // A magazine named by the page: only from the page's own origin.
    async fetchMagazine(src) {
      const url = new URL(src, document.baseURI);
      if (url.origin !== location.origin || !/^https?:$/.test(url.protocol)) {
        throw new RivexZip.FilesError(`${src} is not on this site, and only magazines of this site are opened`);
      }
      let response;
      try {
        response = await fetch(url, { credentials: 'same-origin' });
      } catch (error) {
        throw new RivexZip.FilesError(`${src} could not be fetched`);
      }
      if (!response.ok) throw new RivexZip.FilesError(`${src} could not be fetched (HTTP ${response.status})`);
      return new File([await response.blob()], decodeURIComponent(url.pathname.split('/').pop() || 'magazine'));
    }

    why(error, what = 'Those files') {
      return error instanceof RivexZip.ZipError ? `That archive cannot be read: ${error.message}.`
        : error instanceof RivexZip.FilesError ? `${what} cannot be read: ${error.message}.`
        : `${what} cannot be read: ${error}`;
    }

    // Starts the program on `files` ([{ name, bytes }]; none for the sample magazine), and
    // walks it to `target` (a place of an address) by its keys on the virtual clock.
    start(files, target = null) {
      const notes = this.notes;
      if (this.run) this.run.stopped = true;  // its sleep never ends: it is dropped with its module
      tone(0);
      this.again.hidden = true;
      this.plan = [];
      notes.ended = false;
      notes.status = null;
      ++notes.runs;
      const reader = this;
      const self = this.run = {
        files, queue: [], wake: null, stopped: false, lastKey: null, cells: null, rows: null,
        place: { kind: 'start' }, walk: target ? { target, steps: 0 } : null,
        walking() { return self.walk !== null; },
        takeKey() { return self.queue.length ? self.queue.shift() : -1; },
        sleep(ms) {
          return new Promise(resolve => {
            if (self.stopped) return;
            if (self.queue.length) { resolve(); return; }
            let timer = null;
            const done = () => {
              clearTimeout(timer);
              self.wake = null;
              if (!self.stopped) resolve();
            };
            if (Number.isFinite(ms)) timer = setTimeout(done, Math.max(0, ms));
            self.wake = done;
          });
        },
        noteKeyWait(cells) {
          if (self.stopped) return;
          ++notes.keyWaits;
          if (notes.firstKeyWaitMs === null) notes.firstKeyWaitMs = performance.now();
          reader.settled(self, cells);
        },
        show(rgba, width, height, timeUs) {
          if (self.stopped) return;
          if (!reader.picture || reader.picture.width !== width || reader.picture.height !== height) {
            reader.picture = new ImageData(width, height);
          }
          reader.picture.data.set(rgba);
          ++notes.shown;
          notes.shownTimes.push(timeUs);
          if (notes.firstShownMs === null) notes.firstShownMs = performance.now();
          if (notes.shownTimes.length > 4096) notes.shownTimes.splice(0, 2048);
          reader.say(null);
          reader.requestPaint();
        },
        tone(hz) { if (!self.stopped && !self.walk) tone(hz); },
        ended(status, cells) {
          if (self.stopped) return;
          self.walk = null;
          notes.ended = true;
          notes.status = status;
          reader.again.hidden = false;
          reader.showText(cells);
        },
      };
      const options = {
        rivex: self,
        print: text => console.log(text),
        printErr: text => console.error(text),
        onAbort: () => failed(),
      };
      const failed = () => {
        self.stopped = true;
        this.say('The reader stopped on an error of its own. Reload the page to start it again.', { failed: true });
      };
      if (served) {
        options.instantiateWasm = (imports, receive) => {
          compile().then(module => WebAssembly.instantiate(module, imports).then(instance => receive(instance, module)));
          return {};
        };
      }
      createRivex(options).catch(failed);
    }

    // The program waits for a key on `cells`: on a walk, the next key of the way; else the
    // next key of a plan, or the screen is the user's: its text, its place in the address.
    settled(run, cells) {
      const rows = cells ? rowsOf(cells) : null;
      const screen = screenOf(cells, rows);
      const moved = !run.cells || !cells || run.cells.some((byte, i) => byte !== cells[i]);
      const place = placeAfter(run.place, run.rows, screen, rows ?? [], run.lastKey);
      place.row = screen.row;
      run.place = place;
      run.rows = rows;
      run.cells = cells;
      this.notes.place = place;
      if (run.walk) {
        const key = ++run.walk.steps <= WALK_CAP ? stepTo(run.walk.target, place, screen, moved) : null;
        if (key) {
          this.deliver(run, key);
          return;
        }
        if (!reached(run.walk.target, place)) {
          this.message.textContent = 'This magazine has no such page as the link names: here is the nearest.';
        }
        run.walk = null;  // there, or as near as the magazine allows: shown from here on
        this.requestPaint();
      }
      if (this.plan.length) {
        this.deliver(run, this.plan.shift());
        return;
      }
      this.showText(cells, rows);
      if (this.hasAttribute('links')) this.note(place);
    }

    deliver(run, key) {
      run.lastKey = key;
      run.queue.push(...key);
    }

    // The user's key, or a plan's keys after it are dropped: the newest intent counts.
    press(key) {
      const run = this.run;
      if (!run || run.stopped || this.notes.ended || run.walk) return;
      this.plan = [];
      this.deliver(run, key);
      if (run.wake) run.wake();
    }

    // The address follows the reader: a new screen is a new entry of the history, a move
    // within one takes the place of its entry.
    note(place) {
      const hash = hashOfPlace(place);
      if (hash === location.hash) return;
      const url = `${location.pathname}${location.search}${hash}`;
      const before = placeOfHash(location.hash);
      const sameScreen = before && ((place.kind === 'pager') === (before.line !== null)) &&
                         before.issue === place.issue && (place.kind !== 'pager' || before.article === place.article);
      if (sameScreen) history.replaceState(null, '', url); else history.pushState(null, '', url);
    }

    goTo(target) {
      if (!this.run) return;
      this.start(this.run.files, target);
    }

    async copyLink() {
      try {
        await navigator.clipboard.writeText(location.href);
        this.message.textContent = 'The link to this page of the magazine is copied.';
      } catch (error) {
        this.message.textContent = `Copy this link: ${location.href}`;
      }
    }

    readAgain() {
      this.start(this.run ? this.run.files : []);
      this.canvas.focus();
    }

    // The screen's rows as text, and what changed since the last screen, for the live region.
    showText(cells, rows = cells ? rowsOf(cells) : null) {
      const notes = this.notes;
      const before = notes.rows, beforeCells = this.shownCells;
      this.shownCells = cells;
      notes.rows = rows ?? [];
      for (let r = 0; r < ROWS; ++r) {
        const text = rows ? rows[r] : '';
        if (this.rowElements[r].textContent !== text) this.rowElements[r].textContent = text;
        const current = cells && rows && (attrOf(cells, 1, r + 1) === 13 || false);
        if (current) this.rowElements[r].setAttribute('aria-current', 'true');
        else this.rowElements[r].removeAttribute('aria-current');
      }
      if (!rows) {
        this.live.textContent = 'A picture.';
        return;
      }
      // Rows of new text, or the row newly highlighted: in words, without the lines and blocks.
      const words = text => text.replace(/[\u2500-\u25ff]/g, ' ').replace(/\s+/g, ' ').trim();
      const changed = [];
      for (let r = 0; r < ROWS; ++r) {
        if (before[r] !== rows[r] || (beforeCells && attrOf(beforeCells, 1, r + 1) !== attrOf(cells, 1, r + 1) &&
                                      attrOf(cells, 1, r + 1) === 13)) {
          const said = words(rows[r]);
          if (/[\p{L}\p{N}]/u.test(said)) changed.push(said);
        }
      }
      if (changed.length) this.live.textContent = changed.join('\n');
    }

    // A swipe turns pages in the direction pages scroll (up for on), and in a menu moves the
    // highlight; a tap on a menu's row opens it, and after the end reads again.
    touchStart(event) {
      if (event.touches.length === 1) this.touch = { x: event.touches[0].clientX, y: event.touches[0].clientY };
      event.preventDefault();
      this.canvas.focus({ preventScroll: true });
    }

    touchEnd(event) {
      const touch = this.touch;
      this.touch = null;
      if (!touch || event.changedTouches.length !== 1) return;
      event.preventDefault();
      const end = event.changedTouches[0];
      const dx = end.clientX - touch.x, dy = end.clientY - touch.y;
      const kind = this.run?.place.kind;
      if (Math.abs(dy) >= SWIPE_PX && Math.abs(dy) > Math.abs(dx)) {
        if (kind === 'pager') this.press(dy < 0 ? KEY.pageDown : KEY.pageUp);
        else this.press(dy < 0 ? KEY.down : KEY.up);
        return;
      }
      if (Math.abs(dx) >= SWIPE_PX || Math.abs(dy) >= SWIPE_PX) return;
      if (this.notes.ended) {
        this.readAgain();
        return;
      }
      const cells = this.shownCells;
      if (!cells) return;
      const screen = screenOf(cells, rowsOf(cells));
      const box = this.text.getBoundingClientRect();
      const row = Math.floor((end.clientY - box.top) / box.height * ROWS) + 1;
      if (!screen.row || row < screen.first || row > screen.last) return;
      const attr = attrOf(cells, 1, row);
      if (row !== screen.row && attr !== 5) return;  // below the list's last row
      const way = Array.from({ length: Math.abs(row - screen.row) }, () => (row > screen.row ? KEY.down : KEY.up));
      this.press(way.shift() ?? KEY.enter);
      if (row !== screen.row) this.plan = [...way, KEY.enter];
    }

    // A new magazine: issue files as they are, or the folder in a ZIP archive. What cannot be
    // read leaves the magazine that was showing, and the message says why; only the newest of
    // two opens in progress starts.
    async open(fileList) {
      const chosen = [...fileList];
      if (chosen.length === 0) return;
      const serial = ++this.opening;
      this.message.textContent = 'Reading\u2026';
      try {
        const files = await RivexZip.magazineOf(chosen);
        if (serial !== this.opening) return;
        if (!this.run) throw new RivexZip.FilesError('the reader has not started');
        this.message.textContent = '';
        this.start(files);
        if (this.hasAttribute('links')) history.pushState(null, '', `${location.pathname}${location.search}`);
        this.canvas.focus();
      } catch (error) {
        if (serial !== this.opening) return;
        this.message.textContent = this.why(error);
      }
    }
  }

  customElements.define('rivex-reader', RivexReader);
})();
