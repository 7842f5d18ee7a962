// The line dashboard page: one request per update to /api/dashboard, every few seconds, and the
// panels drawn from its answer. Texts from the records only ever go in through textContent.
'use strict';

const REFRESH_MS = 3000;
const TIMEOUT_MS = 20000;
const QUERY = 'hours=24&days=14&pareto_days=1&limit=20';
const SVG = 'http://www.w3.org/2000/svg';
const PALETTE = ['#1f6fb2', '#e07b00', '#2a9d3a', '#8a4fbf', '#b8433a', '#0f9aa8', '#a8a12a', '#d0558f'];
const SERIAL_RULE = /^[\x21-\x7E](?:[\x20-\x7E]{0,62}[\x21-\x7E])?$/;

const stateColors = new Map();
let shownSerial = '';
let lastUpdate = '';
let timer = 0;

function $(id) { return document.getElementById(id); }

function el(tag, attrs, ...children) {
  const node = document.createElement(tag);
  for (const [k, v] of Object.entries(attrs || {})) {
    // Styles through the object model: the page's policy refuses style attributes.
    if (k === 'class') node.className = v;
    else if (k === 'style') for (const [p, x] of Object.entries(v)) node.style.setProperty(p, x);
    else node.setAttribute(k, v);
  }
  for (const c of children) node.append(c instanceof Node ? c : document.createTextNode(String(c)));
  return node;
}

function svg(tag, attrs, text) {
  const node = document.createElementNS(SVG, tag);
  for (const [k, v] of Object.entries(attrs || {})) node.setAttribute(k, v);
  if (text !== undefined) node.textContent = String(text);
  return node;
}

function colorOf(state) {
  if (!stateColors.has(state)) stateColors.set(state, PALETTE[stateColors.size % PALETTE.length]);
  return stateColors.get(state);
}

function percent(value) { return value.toFixed(1) + '%'; }

// "2024-05-01T13:45:12.123+02:00": the time alone on the shown day, else the day and the minute.
function timeText(iso, day) {
  if (!iso) return '';
  return iso.slice(0, 10) === day ? iso.slice(11, 19) : iso.slice(0, 10) + ' ' + iso.slice(11, 16);
}

function resultText(code) {
  return code === 0 ? 'PASS' : 'NG 0x' + code.toString(16).toUpperCase().padStart(4, '0');
}

function setStatus(status, message) {
  document.body.dataset.status = status;
  const banner = $('banner');
  banner.hidden = status === 'ok';
  banner.textContent = message || '';
}

function fillTable(id, rows) {
  $(id).tBodies[0].replaceChildren(...rows);
}

function countRow(first, item) {
  const yieldClass = item.ng > 0 ? 'num' : 'num good';
  return el('tr', {'data-key': first + '|' + item.state}, el('td', {}, first), el('td', {}, item.state),
    el('td', {class: 'num'}, item.runs), el('td', {class: 'num'}, item.pass), el('td', {class: 'num'}, item.ng),
    el('td', {class: yieldClass}, percent(item.yield)));
}

function renderSummary(summary) {
  $('today').textContent = summary.day;
  const tiles = summary.states.map((s) => el('div', {class: 'tile', 'data-state': s.state, style: {'--accent': colorOf(s.state)}},
    el('h3', {}, s.state),
    el('div', {class: 'yield'}, percent(s.yield)),
    el('div', {class: 'counts'}, 'Runs ', el('span', {class: 'runs'}, s.runs), ' · PASS ', el('span', {class: 'pass'}, s.pass),
      ' · NG ', el('span', {class: 'ng'}, s.ng))));
  $('states').replaceChildren(...tiles);
  $('states-empty').hidden = tiles.length > 0;
  fillTable('stations', summary.stations.map((s) => countRow(s.station, s)));
  fillTable('configs', summary.configs.map((c) => countRow(c.config, c)));
}

// Yield bars per bucket and state, 0 to 100 %; a bucket without runs has no bar.
function drawYieldChart(target, data, label) {
  const W = 640, H = 230, L = 48, R = 8, T = 12, B = 44;
  const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img'});
  const n = data.buckets.length, groups = Math.max(1, data.series.length);
  const step = (W - L - R) / Math.max(1, n), bar = Math.max(1, (step * 0.8) / groups);
  for (const p of [0, 25, 50, 75, 100]) {
    const y = T + (H - T - B) * (1 - p / 100);
    chart.append(svg('line', {x1: L, x2: W - R, y1: y, y2: y, class: 'grid'}));
    chart.append(svg('text', {x: L - 4, y: y + 4, class: 'axis', 'text-anchor': 'end'}, p + '%'));
  }
  // Labels counted back from the newest bucket, which always has one.
  const every = Math.ceil(n / 12);
  data.buckets.forEach((b, i) => {
    if ((n - 1 - i) % every === 0)
      chart.append(svg('text', {x: L + step * (i + 0.5), y: H - B + 16, class: 'axis', 'text-anchor': 'middle'}, label(b)));
  });
  data.series.forEach((s, g) => {
    s.runs.forEach((runs, i) => {
      if (!runs) return;
      const y = s.pass[i] / runs;
      const h = (H - T - B) * y;
      const rect = svg('rect', {x: L + step * i + step * 0.1 + bar * g, y: T + (H - T - B) - h, width: bar, height: Math.max(h, 1),
        fill: colorOf(s.state), 'data-state': s.state, 'data-bucket': data.buckets[i]});
      rect.append(svg('title', {}, `${s.state} ${label(data.buckets[i])}: ${percent(100 * y)} of ${runs} runs`));
      chart.append(rect);
    });
  });
  const legend = el('div', {class: 'legend'}, ...data.series.map((s) =>
    el('span', {}, el('i', {style: {background: colorOf(s.state)}}), s.state)));
  if (!data.series.length) legend.append(el('span', {class: 'empty'}, 'No runs in this time.'));
  target.replaceChildren(chart, legend);
}

function renderPareto(pareto) {
  const codes = pareto.codes;
  fillTable('pareto', codes.map((c) => el('tr', {'data-code': c.hex}, el('td', {}, c.hex), el('td', {}, c.text),
    el('td', {}, c.states.map((s) => s.state + ' ' + s.ng).join(', ')),
    el('td', {class: 'num'}, c.ng), el('td', {class: 'num'}, percent(c.share)), el('td', {class: 'num'}, percent(c.cumulative)))));
  $('pareto-empty').hidden = codes.length > 0;
  // A wide, low chart for the wide panel; bars no wider than a few codes' worth.
  const W = 1280, H = 230, L = 44, R = 48, T = 10, B = 30;
  const shown = codes.slice(0, 20);
  const chart = svg('svg', {viewBox: `0 0 ${W} ${H}`, role: 'img'});
  const top = Math.max(1, ...shown.map((c) => c.ng));
  const step = Math.min(120, (W - L - R) / Math.max(1, shown.length)), ih = H - T - B;
  for (const p of [0, 50, 100]) {
    const y = T + ih * (1 - p / 100);
    chart.append(svg('line', {x1: L, x2: L + step * Math.max(1, shown.length), y1: y, y2: y, class: 'grid'}));
    chart.append(svg('text', {x: L + step * Math.max(1, shown.length) + 4, y: y + 4, class: 'axis'}, p + '%'));
    if (p !== 50 || top % 2 === 0)  // whole numbers of runs only
      chart.append(svg('text', {x: L - 4, y: y + 4, class: 'axis', 'text-anchor': 'end'}, top * p / 100));
  }
  let line = '';
  shown.forEach((c, i) => {
    const h = ih * c.ng / top, x = L + step * i;
    const rect = svg('rect', {x: x + step * 0.15, y: T + ih - h, width: step * 0.7, height: h, class: 'ngbar'});
    rect.append(svg('title', {}, `${c.hex} ${c.text}: ${c.ng} NG`));
    chart.append(rect);
    chart.append(svg('text', {x: x + step / 2, y: H - B + 14, class: 'axis', 'text-anchor': 'middle'}, c.hex));
    const cy = T + ih * (1 - c.cumulative / 100);
    line += (i ? ' L ' : 'M ') + (x + step / 2) + ' ' + cy;
    chart.append(svg('circle', {cx: x + step / 2, cy: cy, r: 3, class: 'cumulative'}));
  });
  if (line) chart.append(svg('path', {d: line, class: 'cumulative'}));
  $('pareto-chart').replaceChildren(chart);
}

function runRow(r, day, full) {
  const cells = full
    ? [timeText(r.started_at, day), timeText(r.ended_at, day), r.station, r.config_file, r.work_order, r.state, r.port,
       resultText(r.result_code), r.result_text, r.model, r.fw_version]
    : [timeText(r.ended_at, day), r.station, r.state, r.port, r.serial, r.config_file, resultText(r.result_code), r.result_text];
  const numeric = full ? 6 : 3;
  return el('tr', {'data-serial': r.serial, class: r.result_code === 0 ? 'pass' : 'ng'},
    ...cells.map((c, i) => el('td', i === numeric ? {class: 'num'} : {}, c)));
}

function renderHistory(history, day) {
  fillTable('history', history.runs.map((r) => runRow(r, day, true)));
  $('history').hidden = history.runs.length === 0;
  $('search-message').textContent = history.runs.length
    ? `${history.runs.length} run${history.runs.length === 1 ? '' : 's'} of ${history.serial}`
    : `No records of serial number ${history.serial}`;
}

function render(data) {
  $('database').textContent = data.database;
  renderSummary(data.summary);
  drawYieldChart($('hourly-chart'), data.hourly, (b) => b.slice(11, 13) + ':00');
  drawYieldChart($('daily-chart'), data.daily, (b) => b.slice(5));
  renderPareto(data.pareto);
  fillTable('latest', data.latest.runs.map((r) => runRow(r, data.summary.day, false)));
  if (data.history && data.history.serial === shownSerial) renderHistory(data.history, data.summary.day);
  lastUpdate = data.generated.slice(11, 19);
  $('updated').textContent = 'Updated ' + lastUpdate;
}

// GET path as JSON: {ok, status, body}; a server that cannot be reached gives status 0.
async function getJson(path) {
  const abort = new AbortController();
  const limit = setTimeout(() => abort.abort(), TIMEOUT_MS);
  try {
    const res = await fetch(path, {signal: abort.signal, cache: 'no-store'});
    let body = {};
    try { body = await res.json(); } catch (e) { body = {error: 'HTTP ' + res.status}; }
    return {ok: res.ok, status: res.status, body};
  } catch (e) {
    return {ok: false, status: 0, body: {}};
  } finally {
    clearTimeout(limit);
  }
}

function showFailure(answer) {
  const shown = lastUpdate ? ` Figures as of ${lastUpdate}; retrying every few seconds.` : ' Retrying every few seconds.';
  if (answer.status === 0) {
    setStatus('unreachable', 'Dashboard server unreachable.' + shown);
  } else if (answer.status === 503) {
    const detail = answer.body.detail ? ': ' + answer.body.detail : '';
    setStatus('unavailable', (answer.body.error || 'database unavailable') + detail + '.' + shown);
  } else {
    setStatus('error', answer.body.error || 'HTTP ' + answer.status);
  }
}

async function update() {
  clearTimeout(timer);
  const serial = shownSerial ? '&serial=' + encodeURIComponent(shownSerial) : '';
  const answer = await getJson('/api/dashboard?' + QUERY + serial);
  if (answer.ok) {
    render(answer.body);
    setStatus('ok');
    document.body.dataset.updates = String(Number(document.body.dataset.updates) + 1);
  } else {
    showFailure(answer);
  }
  timer = setTimeout(update, REFRESH_MS);
}

async function search(event) {
  event.preventDefault();
  const serial = $('serial').value.trim();
  if (!SERIAL_RULE.test(serial)) {
    $('search-message').textContent = 'A serial number is 1 to 64 printable ASCII characters.';
    return;
  }
  const answer = await getJson('/api/history?serial=' + encodeURIComponent(serial));
  if (!answer.ok) {
    $('search-message').textContent = answer.body.error || 'The search failed.';
    if (answer.status !== 400) showFailure(answer);
    return;
  }
  shownSerial = serial;
  renderHistory(answer.body, $('today').textContent);
}

document.addEventListener('DOMContentLoaded', () => {
  $('search').addEventListener('submit', search);
  update();
});
