// The page around the reader: one run of the program at a time on the canvas, the keyboard
// and touch as the PC's keys, files dropped or chosen as a new magazine, and the loop that
// paints the newest picture at the display's refresh.
'use strict';

(() => {
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const again = document.getElementById('again');
  const message = document.getElementById('message');

  // What the page has seen, for anyone who wants to know (the tests among them).
  const notes = window.rivexPage = {
    runs: 0, keyWaits: 0, shown: 0, painted: 0, shownTimes: [], firstShownMs: null, firstKeyWaitMs: null,
    ended: false, status: null,
  };

  let run = null;           // the program now running
  let picture = null;       // the newest picture the program showed, as ImageData
  let pictureSerial = 0;
  let audio = null, oscillator = null;

  // The canvas at the largest whole factor of its picture that fits the window, in device
  // pixels, so that every dot of the picture is a square of the screen's own pixels.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const width = window.innerWidth * ratio - 16, height = (window.innerHeight - 120) * ratio;
    const factor = Math.max(1, Math.floor(Math.min(width / canvas.width, height / canvas.height)));
    canvas.style.width = `${canvas.width * factor / ratio}px`;
    canvas.style.height = `${canvas.height * factor / ratio}px`;
  }
  window.addEventListener('resize', fit);

  function paint() {
    if (picture && notes.painted !== pictureSerial) {
      if (canvas.width !== picture.width || canvas.height !== picture.height) {
        canvas.width = picture.width;
        canvas.height = picture.height;
        fit();
      }
      context.putImageData(picture, 0, 0);
      notes.painted = pictureSerial;
    }
    requestAnimationFrame(paint);
  }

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

  // Starts the program on `files` ([{ name, bytes }]; none for the sample magazine).
  function start(files) {
    if (run) run.stopped = true;  // its sleep never ends: it is dropped with its module
    tone(0);
    again.hidden = true;
    notes.ended = false;
    notes.status = null;
    ++notes.runs;
    const self = run = {
      files, queue: [], wake: null, stopped: false,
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
      noteKeyWait() {
        if (self.stopped) return;
        ++notes.keyWaits;
        if (notes.firstKeyWaitMs === null) notes.firstKeyWaitMs = performance.now();
      },
      show(rgba, width, height, timeUs) {
        if (self.stopped) return;
        if (!picture || picture.width !== width || picture.height !== height) {
          picture = new ImageData(width, height);
        }
        picture.data.set(rgba);
        ++pictureSerial;
        notes.shown = pictureSerial;
        notes.shownTimes.push(timeUs);
        if (notes.firstShownMs === null) notes.firstShownMs = performance.now();
        if (notes.shownTimes.length > 4096) notes.shownTimes.splice(0, 2048);
      },
      tone(hz) { if (!self.stopped) tone(hz); },
      ended(status) {
        if (self.stopped) return;
        notes.ended = true;
        notes.status = status;
        again.hidden = false;
      },
    };
    createRivex({
      rivex: self,
      print: text => console.log(text),
      printErr: text => console.error(text),
    }).catch(error => { message.textContent = `The reader could not start: ${error}`; });
  }

  function press(codes) {
    if (!run || run.stopped || notes.ended) return;
    if (codes === 'break') codes = [-2];
    run.queue.push(...codes);
    if (run.wake) run.wake();
  }

  canvas.addEventListener('keydown', event => {
    const codes = RivexKeys.codesOfKey(event);
    if (codes === null) return;
    // The reader's keys are the reader's: no scrolling of the page, no browser shortcut.
    event.preventDefault();
    press(codes);
  });

  // Touch: a swipe up or down is Up or Down, a tap is Enter.
  let touch = null;
  canvas.addEventListener('touchstart', event => {
    if (event.touches.length === 1) touch = { x: event.touches[0].clientX, y: event.touches[0].clientY };
    event.preventDefault();
    canvas.focus();
  }, { passive: false });
  canvas.addEventListener('touchend', event => {
    if (!touch || event.changedTouches.length !== 1) return;
    const dx = event.changedTouches[0].clientX - touch.x, dy = event.changedTouches[0].clientY - touch.y;
    touch = null;
    event.preventDefault();
    if (Math.abs(dy) >= 24 && Math.abs(dy) > Math.abs(dx)) {
      press([0, dy < 0 ? 72 : 80]);
    } else if (Math.abs(dx) < 24 && Math.abs(dy) < 24) {
      press([13]);
    }
  }, { passive: false });

  document.getElementById('escape').addEventListener('click', () => {
    press([27]);
    canvas.focus();
  });
  again.addEventListener('click', () => {
    start(run ? run.files : []);
    canvas.focus();
  });

  // A new magazine: issue files as they are, or the folder in a ZIP archive. What cannot be
  // read leaves the magazine that was showing, and the message says why; only the newest of
  // two opens in progress starts.
  let opening = 0;
  async function open(fileList) {
    const chosen = [...fileList];
    if (chosen.length === 0) return;
    const serial = ++opening;
    message.textContent = 'Reading\u2026';
    try {
      const files = await RivexZip.magazineOf(chosen);
      if (serial !== opening) return;
      message.textContent = '';
      start(files);
      canvas.focus();
    } catch (error) {
      if (serial !== opening) return;
      message.textContent = error instanceof RivexZip.ZipError ? `That archive cannot be read: ${error.message}.`
        : error instanceof RivexZip.FilesError ? `Those files cannot be read: ${error.message}.`
        : `Those files cannot be read: ${error}`;
    }
  }
  document.getElementById('files').addEventListener('change', event => {
    open(event.target.files);
    event.target.value = '';
  });
  document.addEventListener('dragover', event => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', event => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    open(event.dataTransfer.files);
  });

  fit();
  requestAnimationFrame(paint);
  canvas.focus();
  // A browser loads no .wasm file for a page opened from a file://: there the program comes
  // with its WebAssembly inside the script.
  const program = document.createElement('script');
  program.src = location.protocol === 'file:' ? 'rivex-file.js' : 'rivex.js';
  program.onload = () => start([]);
  program.onerror = () => { message.textContent = `The reader could not be loaded (${program.src}).`; };
  document.body.append(program);
})();
