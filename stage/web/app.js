// The phone pages: groups, songs, search, sets and a song laid out by the program for this screen's
// width, following the leader's playing view over one WebSocket. Every text from the catalogue goes
// in as text, never as markup.
'use strict';

(() => {
  const base = location.pathname.replace(/[^/]*$/, ''); // "/<token>/"
  const $ = (id) => document.getElementById(id);
  const view = $('view');
  const store = {
    get(key, fallback) {
      try { const v = JSON.parse(localStorage.getItem('strumbook.' + key)); return v === null ? fallback : v; } catch (e) { return fallback; }
    },
    set(key, value) { try { localStorage.setItem('strumbook.' + key, JSON.stringify(value)); } catch (e) { /* private mode */ } },
  };

  const state = {
    fontSize: store.get('font', 16),
    speed: store.get('speed', 4),
    dark: store.get('dark', false),
    diagrams: store.get('diagrams', false),
    follow: store.get('follow', true),
    leader: null,      // the last leader message with a song
    song: null,        // {group, title} shown
    data: null,        // the song's answer
    scrolling: false,
    request: 0,        // the newest song request; older answers are dropped
  };
  window.strumbook = state; // for scripts and tests

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  async function api(name, params) {
    const q = new URLSearchParams(params || {}).toString();
    const r = await fetch(base + 'api/' + name + (q ? '?' + q : ''), { cache: 'no-store', credentials: 'omit' });
    let body = null;
    try { body = await r.json(); } catch (e) { /* not JSON */ }
    if (!r.ok) throw new Error(body && body.error ? body.error : 'Нет ответа от программы (' + r.status + ').');
    return body;
  }

  function heading(text) { $('heading').textContent = text; document.title = text; }

  function showError(e) {
    view.replaceChildren(el('p', 'note', e.message || String(e)));
  }

  function list(items, make) {
    const ul = el('ul', 'list');
    for (const it of items) {
      const li = el('li');
      const a = make(it);
      li.append(a);
      ul.append(li);
    }
    return ul;
  }

  function link(href, text, small) {
    const a = el('a', null, text);
    a.href = href;
    if (small) a.append(el('small', null, small));
    return a;
  }

  const songHref = (g, t) => '#/song/' + encodeURIComponent(g) + '/' + encodeURIComponent(t);

  // ---- views ----

  async function showGroups() {
    heading('Группы');
    const groups = await api('groups');
    if (!groups.length) { view.replaceChildren(el('p', 'note', 'В каталоге нет групп.')); return; }
    view.replaceChildren(list(groups, (g) => link('#/group/' + encodeURIComponent(g.name), g.name, 'песен: ' + g.songs)));
  }

  async function showGroup(name) {
    heading(name);
    const r = await api('songs', { group: name });
    if (!r.songs.length) { view.replaceChildren(el('p', 'note', 'В группе нет песен.')); return; }
    view.replaceChildren(list(r.songs, (s) => link(songHref(name, s.title), s.title,
      [s.album, s.year && s.year !== '0000' ? s.year : ''].filter(Boolean).join(', '))));
  }

  function showSearch(query) {
    heading('Поиск');
    const form = el('form', 'search');
    const input = el('input');
    input.type = 'search';
    input.name = 'q';
    input.placeholder = 'Слова названия, группы или песни';
    input.value = query || '';
    form.append(input, el('button', null, 'Найти'));
    const results = el('div');
    form.addEventListener('submit', (ev) => {
      ev.preventDefault();
      location.hash = '#/search/' + encodeURIComponent(input.value.trim());
    });
    view.replaceChildren(form, results);
    if (!query) { input.focus(); return; }
    api('search', { q: query }).then((r) => {
      if (!r.results.length) { results.replaceChildren(el('p', 'note', 'Ничего не найдено.')); return; }
      const more = r.total > r.results.length ? el('p', 'note', 'Показаны первые ' + r.results.length + ' из ' + r.total + '.') : '';
      results.replaceChildren(list(r.results, (h) => link(songHref(h.group, h.title), h.group + ' — ' + h.title, h.line || '')), more);
    }).catch((e) => results.replaceChildren(el('p', 'note', e.message)));
  }

  async function showSets() {
    heading('Сборники');
    const sets = await api('sets');
    view.replaceChildren(list(sets, (s) => link('#/set/' + encodeURIComponent(s.name), s.name, 'песен: ' + s.songs)));
  }

  async function showSet(name) {
    heading(name);
    const r = await api('set', { name });
    heading(r.name);
    if (!r.songs.length) { view.replaceChildren(el('p', 'note', 'Сборник пуст.')); return; }
    view.replaceChildren(list(r.songs, (s) => {
      const a = link(songHref(s.group, s.title), s.title, s.group + (s.present ? '' : ' · нет в каталоге'));
      return a;
    }));
  }

  async function showFavourites() {
    const sets = await api('sets');
    const fav = sets.find((s) => s.kind === 'favourites');
    return fav ? showSet(fav.name) : showSets();
  }

  // ---- the song ----

  const songKey = (s) => 'song.' + s.group + '\u0000' + s.title;
  function own(s) { return store.get(songKey(s), { shift: 0, capo: null }); }
  function setOwn(s, o) { store.set(songKey(s), o); }

  // How many characters of the song's font fit the view's width: measured when the screen or the
  // font changes, not at every song, as measuring lays the page out.
  let width = 0;
  function widthInChars() {
    if (!width) width = measureWidth();
    return width;
  }
  function measureWidth() {
    const probe = el('span', null, 'M'.repeat(100));
    probe.id = 'measure';
    document.body.append(probe);
    const w = probe.getBoundingClientRect().width / 100;
    probe.remove();
    const avail = view.clientWidth - 16;
    return Math.max(8, Math.min(240, Math.floor(avail / (w || 9.6))));
  }

  function shown(s) {
    const o = own(s);
    const following = state.follow && state.leader && state.leader.song &&
      state.leader.song.group === s.group && state.leader.song.title === s.title;
    const baseShift = following ? state.leader.shift : 0;
    const capo = o.capo !== null ? o.capo : (following ? state.leader.capo : 0);
    return { shift: baseShift + o.shift, capo, own: o };
  }

  // The song's box, new when another song comes.
  function songBox(group, title) {
    const changed = !state.song || state.song.group !== group || state.song.title !== title;
    state.song = { group, title };
    heading(title);
    let box = $('song');
    if (!box || changed) {
      box = el('div');
      box.id = 'song';
      view.replaceChildren(box);
    }
    return { box, changed };
  }

  function present(box, data, place, changed) {
    state.data = data;
    renderSong(box, data);
    updateTools();
    if (place !== null) view.scrollTop = place * (view.scrollHeight - view.clientHeight);
    else if (changed) view.scrollTop = 0;
    followScroll();
  }

  async function showSong(group, title, keepScroll) {
    const place = keepScroll ? view.scrollTop / Math.max(1, view.scrollHeight - view.clientHeight) : null;
    const { box, changed } = songBox(group, title);
    const sh = shown(state.song);
    const request = ++state.request;
    const asked = performance.timeOrigin + performance.now();
    const data = await api('song', { group, title, width: widthInChars(), shift: sh.shift, capo: sh.capo });
    if (request !== state.request) return;
    state.answered = [asked, performance.timeOrigin + performance.now()];
    present(box, data, place, changed);
  }

  function renderSong(box, data) {
    const meta = el('div', 'meta', data.group + (data.key ? ' · ' + (data.capo ? 'звучит ' : 'тональность ') + data.key : '') +
      (data.capo ? ' · каподастр ' + data.capo + (data.shapesKey ? ', аппликатуры ' + data.shapesKey : '') : ''));
    const lines = [meta];
    for (const l of data.lines) {
      const d = el('div', 'l ' + l.kind);
      d.dataset.source = l.source;
      if (l.chords && l.chords.length) {
        let at = 0;
        for (const [col, len] of l.chords) {
          if (col > at) {
            const gap = l.text.slice(at, col);
            d.append(at === 0 && l.kind === 'labelled' ? el('span', 'label', gap) : document.createTextNode(gap));
          }
          d.append(el('b', 'ch', l.text.slice(col, col + len)));
          at = col + len;
        }
        if (at < l.text.length) d.append(document.createTextNode(l.text.slice(at)));
      } else {
        d.textContent = l.text;
      }
      lines.push(d);
    }
    if (state.diagrams && data.diagrams.length) lines.push(diagramStrip(data.diagrams));
    box.replaceChildren(...lines);
  }

  const SVG = 'http://www.w3.org/2000/svg';
  function svg(tag, attrs, text) {
    const e = document.createElementNS(SVG, tag);
    for (const k in attrs) e.setAttribute(k, attrs[k]);
    if (text !== undefined) e.textContent = text;
    return e;
  }

  // A chord diagram from the program's fingering: six strings, four frets from the base fret.
  function diagram(d) {
    const fig = el('figure');
    const s = svg('svg', { viewBox: '0 0 64 80', role: 'img' });
    s.append(svg('title', {}, d.name));
    const x = (i) => 10 + i * 9, y = (f) => 18 + f * 14;
    if (d.frets) {
      for (let i = 0; i < 6; i++) s.append(svg('line', { x1: x(i), y1: y(0), x2: x(i), y2: y(4) }));
      for (let f = 0; f <= 4; f++) s.append(svg('line', { x1: x(0), y1: y(f), x2: x(5), y2: y(f) }));
      if (d.baseFret <= 1) s.append(svg('rect', { class: 'nut', x: x(0), y: y(0) - 2, width: x(5) - x(0), height: 2 }));
      else s.append(svg('text', { x: 56, y: y(1) - 3 }, String(d.baseFret)));
      if (d.barre) {
        const [fret, from, to] = d.barre;
        const row = fret - d.baseFret + 1;
        s.append(svg('rect', { class: 'barre', x: x(from) - 3, y: y(row) - 10, width: x(to) - x(from) + 6, height: 6, rx: 3 }));
      }
      d.frets.forEach((f, i) => {
        if (f < 0) s.append(svg('text', { x: x(i) - 3, y: 12 }, '×'));
        else if (f === 0) s.append(svg('text', { x: x(i) - 3, y: 12 }, '○'));
        else s.append(svg('circle', { cx: x(i), cy: y(f - d.baseFret + 1) - 7, r: 3.2 }));
      });
    } else {
      s.append(svg('text', { x: 8, y: 44 }, 'нет схемы'));
    }
    fig.append(s, el('figcaption', null, d.name));
    return fig;
  }

  function diagramStrip(list) {
    const strip = el('div');
    strip.id = 'diagramStrip';
    for (const d of list) strip.append(diagram(d));
    return strip;
  }

  function updateTools() {
    if (!state.song) return;
    const sh = shown(state.song);
    $('shiftText').textContent = 'Тон ' + (sh.shift > 0 ? '+' : '') + sh.shift;
    $('capoText').textContent = 'Капо ' + sh.capo;
    $('speedText').textContent = String(state.speed);
    $('follow').checked = state.follow;
    $('diagrams').checked = state.diagrams;
    $('dark').checked = state.dark;
    $('scroll').setAttribute('aria-pressed', String(state.scrolling));
    document.body.classList.toggle('following', !!(state.follow && state.leader && state.leader.song));
  }

  function changeOwn(f) {
    if (!state.song) return;
    const o = own(state.song);
    const sh = shown(state.song);
    f(o, sh);
    setOwn(state.song, o);
    showSong(state.song.group, state.song.title, true).catch(showError);
  }

  // ---- following the leader ----

  function followScroll() {
    const l = state.leader;
    if (!state.follow || !l || !l.song || !state.song || l.song.group !== state.song.group || l.song.title !== state.song.title) return;
    view.scrollTop = l.scroll * (view.scrollHeight - view.clientHeight);
  }

  function onLeader(m) {
    state.heard = performance.timeOrigin + performance.now();
    const before = state.leader;
    state.leader = m.song ? m : null;
    updateTools();
    if (!state.follow || !m.song) return;
    const onSong = location.hash.startsWith('#/song/');
    const sameSong = onSong && state.song && state.song.group === m.song.group && state.song.title === m.song.title;
    const sameKey = before && before.song && sameSong && before.shift === m.shift && before.capo === m.capo;
    if (sameKey && !m.view) { followScroll(); return; }
    const href = songHref(m.song.group, m.song.title);
    if (location.hash !== href) history.pushState(null, '', href);
    const o = own(m.song);
    // The song came laid out for this width: shown at once unless this phone plays it its own way.
    if (m.view && m.view.width === widthInChars() && o.shift === 0 && o.capo === null) {
      ++state.request;
      const { box, changed } = songBox(m.song.group, m.song.title);
      present(box, m.view, null, changed);
      return;
    }
    showSong(m.song.group, m.song.title, false).catch(showError);
  }

  // Tells the program this screen's width, so the leader's songs come laid out for it.
  function sendView() {
    if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify({ type: 'view', width: widthInChars() }));
  }

  // A hand on the page stops following until "Следовать за ведущим" is ticked again.
  function byHand() {
    if (!state.follow) return;
    state.follow = false;
    store.set('follow', false);
    updateTools();
  }
  view.addEventListener('wheel', byHand, { passive: true });
  view.addEventListener('touchmove', byHand, { passive: true });
  view.addEventListener('keydown', (e) => { if (['PageDown', 'PageUp', 'ArrowDown', 'ArrowUp', 'Home', 'End', ' '].includes(e.key)) byHand(); });

  let socket = null, retry = 500, lastHeard = 0;
  function connect() {
    const ws = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + base + 'ws');
    socket = ws;
    ws.onopen = () => { retry = 500; lastHeard = Date.now(); $('link').classList.add('on'); sendView(); };
    ws.onmessage = (ev) => {
      lastHeard = Date.now();
      if (ev.data === 'pong') return;
      let m;
      try { m = JSON.parse(ev.data); } catch (e) { return; }
      if (m.type === 'leader') onLeader(m);
    };
    ws.onclose = () => {
      $('link').classList.remove('on');
      if (socket !== ws) return;
      socket = null;
      setTimeout(connect, retry);
      retry = Math.min(retry * 2, 4000);
    };
  }
  // A dropped network shows no close at once: silence past the pings ends the socket.
  setInterval(() => {
    if (!socket || socket.readyState !== WebSocket.OPEN) return;
    if (Date.now() - lastHeard > 25000) { socket.close(); return; }
    socket.send('ping');
  }, 10000);

  // ---- auto-scroll ----
  let lastFrame = 0, carry = 0;
  function frame(t) {
    if (!state.scrolling) return;
    if (lastFrame) {
      carry += (t - lastFrame) / 1000 * state.speed * 8;
      const step = Math.floor(carry);
      if (step) { view.scrollTop += step; carry -= step; }
    }
    lastFrame = t;
    requestAnimationFrame(frame);
  }
  function toggleScroll() {
    state.scrolling = !state.scrolling;
    lastFrame = 0;
    carry = 0;
    if (state.scrolling) { byHand(); requestAnimationFrame(frame); }
    updateTools();
  }

  // ---- controls ----
  function applyLook() {
    document.body.classList.toggle('dark', state.dark);
    document.documentElement.style.setProperty('--font', state.fontSize + 'px');
  }
  $('up').onclick = () => changeOwn((o) => { o.shift = Math.min(24, o.shift + 1); });
  $('down').onclick = () => changeOwn((o) => { o.shift = Math.max(-24, o.shift - 1); });
  $('capoUp').onclick = () => changeOwn((o, sh) => { o.capo = Math.min(11, sh.capo + 1); });
  $('capoDown').onclick = () => changeOwn((o, sh) => { o.capo = Math.max(0, sh.capo - 1); });
  $('larger').onclick = () => { state.fontSize = Math.min(40, state.fontSize + 2); store.set('font', state.fontSize); applyLook(); refreshSong(); };
  $('smaller').onclick = () => { state.fontSize = Math.max(10, state.fontSize - 2); store.set('font', state.fontSize); applyLook(); refreshSong(); };
  $('faster').onclick = () => { state.speed = Math.min(20, state.speed + 1); store.set('speed', state.speed); updateTools(); };
  $('slower').onclick = () => { state.speed = Math.max(1, state.speed - 1); store.set('speed', state.speed); updateTools(); };
  $('scroll').onclick = toggleScroll;
  $('follow').onchange = (e) => {
    state.follow = e.target.checked;
    store.set('follow', state.follow);
    if (state.follow && state.leader) onLeader(state.leader); else updateTools();
  };
  $('diagrams').onchange = (e) => { state.diagrams = e.target.checked; store.set('diagrams', state.diagrams); if (state.data) renderSong($('song'), state.data); };
  $('dark').onchange = (e) => { state.dark = e.target.checked; store.set('dark', state.dark); applyLook(); };
  $('toolsButton').onclick = (e) => {
    const open = !e.target.classList.contains('open');
    e.target.classList.toggle('open', open);
    e.target.setAttribute('aria-pressed', String(open));
    $('tools').hidden = !open;
  };
  $('back').onclick = () => history.back();
  for (const b of document.querySelectorAll('#tabs [data-go]')) b.onclick = () => { location.hash = b.dataset.go; };

  function refreshSong() {
    width = 0;
    sendView();
    if (state.song && location.hash.startsWith('#/song/')) showSong(state.song.group, state.song.title, true).catch(showError);
  }
  let resizeTimer = 0;
  window.addEventListener('resize', () => { clearTimeout(resizeTimer); resizeTimer = setTimeout(refreshSong, 150); });

  // ---- routes ----
  function route() {
    const parts = location.hash.replace(/^#\/?/, '').split('/').map((p) => { try { return decodeURIComponent(p); } catch (e) { return ''; } });
    const [what, a, b] = parts;
    if (what !== 'song') { state.song = null; state.data = null; if (state.scrolling) toggleScroll(); }
    $('back').hidden = !what || what === 'groups';
    let shown;
    switch (what) {
    case 'group': shown = showGroup(a); break;
    case 'song': shown = showSong(a, b, false); break;
    case 'search': shown = Promise.resolve(showSearch(a)); break;
    case 'sets': shown = showSets(); break;
    case 'set': shown = showSet(a); break;
    case 'favourites': shown = showFavourites(); break;
    default: shown = showGroups();
    }
    shown.catch(showError);
  }
  window.addEventListener('hashchange', route);
  applyLook();
  route();
  connect();
})();
