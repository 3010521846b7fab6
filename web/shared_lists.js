// SPDX-License-Identifier: GPL-2.0-or-later
// Shared score lists, where the page comes from a list server (tmbserve):
// a ticket as a game starts, "Send to the shared list" in the end box, and
// a view of a room's four lists whose every entry can be watched. Served as
// static files, the page asks /api/health once, gets no list server's
// answer, and shows none of it.
//
// The page calls, for a run of the game (not a replay):
//   TumbarokSharedLists.RunStarted(host)  as it starts: a ticket, and the last
//                                    games the run stores are noted
//   TumbarokSharedLists.Ended(host, box)  as it ends: the offer to send, in `box`
// and gives TumbarokPage.Watch({ name, bytes }) to play a recording.
'use strict';

window.TumbarokSharedLists = (function () {
  const LastGame = /^tmb[pmkd]last\.rec$/i;
  const Room = /^[a-z0-9-]{1,32}$/;
  const RoomKey = 'tumbarok-room';
  const Variants = [[1, 'Addumerix', '+'], [2, 'Subumrix', '-'], [3, 'Mulumerix', 'x'], [4, 'Divumerix', ':']];

  // The game's five languages; <html lang> follows the game's.
  const Texts = {
    en: {
      send: 'Send to the shared list', room: 'Room', sending: 'Sending…',
      placed: 'Rank {rank} in room {room}.', notPlaced: 'Stored in room {room}, not among its 12 best.',
      unticketed: 'unticketed', unticketedWhy: 'Unticketed: the game was replayed as recorded, but nothing shows it was played at the real speed.',
      refused: 'The list server refused it: {why}', busy: 'The list server cannot take it now ({why}); try again later.',
      noAnswer: 'No answer from the list server: {why}', badRoom: "A room is 1 to 32 small letters, digits and '-'.",
      lists: 'Shared lists', listsOf: 'Shared lists of room {room}', show: 'Show', close: 'Close',
      rank: 'Rank', name: 'Name', score: 'Score', level: 'Level', date: 'Date', game: 'Game',
      watch: 'Watch', watchLabel: "Watch {name}'s game ({rank}, {variant})", empty: 'No results yet.',
      unreadable: 'The lists could not be read: {why}', reading: 'Reading…', sent: 'Sent: {what}',
    },
    nl: {
      send: 'Naar de gedeelde lijst sturen', room: 'Kamer', sending: 'Versturen…',
      placed: 'Plaats {rank} in kamer {room}.', notPlaced: 'Bewaard in kamer {room}, niet bij de 12 besten.',
      unticketed: 'zonder ticket', unticketedWhy: 'Zonder ticket: het spel is nagespeeld zoals opgenomen, maar niets toont dat het op echte snelheid gespeeld is.',
      refused: 'De lijstserver weigert het: {why}', busy: 'De lijstserver kan het nu niet aannemen ({why}); probeer het later opnieuw.',
      noAnswer: 'Geen antwoord van de lijstserver: {why}', badRoom: "Een kamer heet 1 tot 32 kleine letters, cijfers en '-'.",
      lists: 'Gedeelde lijsten', listsOf: 'Gedeelde lijsten van kamer {room}', show: 'Tonen', close: 'Sluiten',
      rank: 'Plaats', name: 'Naam', score: 'Score', level: 'Level', date: 'Datum', game: 'Spel',
      watch: 'Bekijken', watchLabel: 'Het spel van {name} bekijken ({rank}, {variant})', empty: 'Nog geen uitslagen.',
      unreadable: 'De lijsten konden niet gelezen worden: {why}', reading: 'Lezen…', sent: 'Verstuurd: {what}',
    },
    es: {
      send: 'Enviar a la lista compartida', room: 'Sala', sending: 'Enviando…',
      placed: 'Puesto {rank} en la sala {room}.', notPlaced: 'Guardado en la sala {room}, fuera de sus 12 mejores.',
      unticketed: 'sin ticket', unticketedWhy: 'Sin ticket: la partida se ha reproducido tal como se grabó, pero nada muestra que se jugara a velocidad real.',
      refused: 'El servidor de listas lo rechaza: {why}', busy: 'El servidor de listas no puede aceptarlo ahora ({why}); inténtelo más tarde.',
      noAnswer: 'Sin respuesta del servidor de listas: {why}', badRoom: "Una sala tiene de 1 a 32 minúsculas, cifras y '-'.",
      lists: 'Listas compartidas', listsOf: 'Listas compartidas de la sala {room}', show: 'Mostrar', close: 'Cerrar',
      rank: 'Puesto', name: 'Nombre', score: 'Puntos', level: 'Nivel', date: 'Fecha', game: 'Partida',
      watch: 'Ver', watchLabel: 'Ver la partida de {name} ({rank}, {variant})', empty: 'Todavía no hay resultados.',
      unreadable: 'No se pudieron leer las listas: {why}', reading: 'Leyendo…', sent: 'Enviado: {what}',
    },
    de: {
      send: 'An die gemeinsame Liste senden', room: 'Raum', sending: 'Wird gesendet…',
      placed: 'Platz {rank} im Raum {room}.', notPlaced: 'Im Raum {room} gespeichert, nicht unter seinen 12 Besten.',
      unticketed: 'ohne Ticket', unticketedWhy: 'Ohne Ticket: das Spiel wurde wie aufgezeichnet nachgespielt, aber nichts zeigt, dass es in echter Geschwindigkeit gespielt wurde.',
      refused: 'Der Listenserver lehnt es ab: {why}', busy: 'Der Listenserver kann es gerade nicht annehmen ({why}); später noch einmal versuchen.',
      noAnswer: 'Keine Antwort vom Listenserver: {why}', badRoom: "Ein Raum heißt 1 bis 32 Kleinbuchstaben, Ziffern und '-'.",
      lists: 'Gemeinsame Listen', listsOf: 'Gemeinsame Listen des Raums {room}', show: 'Zeigen', close: 'Schließen',
      rank: 'Platz', name: 'Name', score: 'Punkte', level: 'Level', date: 'Datum', game: 'Spiel',
      watch: 'Ansehen', watchLabel: 'Das Spiel von {name} ansehen ({rank}, {variant})', empty: 'Noch keine Ergebnisse.',
      unreadable: 'Die Listen konnten nicht gelesen werden: {why}', reading: 'Wird gelesen…', sent: 'Gesendet: {what}',
    },
    fy: {
      send: 'Nei de dielde list stjoere', room: 'Keamer', sending: 'Oan it stjoeren…',
      placed: 'Plak {rank} yn keamer {room}.', notPlaced: 'Bewarre yn keamer {room}, net by de 12 bêsten.',
      unticketed: 'sûnder kaartsje', unticketedWhy: 'Sûnder kaartsje: it spul is neispile sa as it opnommen is, mar neat lit sjen dat it op echte faasje spile is.',
      refused: 'De listtsjinner wegeret it: {why}', busy: 'De listtsjinner kin it no net oannimme ({why}); besykje it letter nochris.',
      noAnswer: 'Gjin antwurd fan de listtsjinner: {why}', badRoom: "In keamer hjit 1 oant 32 lytse letters, sifers en '-'.",
      lists: 'Dielde listen', listsOf: 'Dielde listen fan keamer {room}', show: 'Sjen litte', close: 'Slute',
      rank: 'Plak', name: 'Namme', score: 'Skoare', level: 'Nivo', date: 'Datum', game: 'Spul',
      watch: 'Besjen', watchLabel: 'It spul fan {name} besjen ({rank}, {variant})', empty: 'Noch gjin útslaggen.',
      unreadable: 'De listen koene net lêzen wurde: {why}', reading: 'Oan it lêzen…', sent: 'Stjoerd: {what}',
    },
  };
  function T(key, values) {
    const table = Texts[document.documentElement.lang] || Texts.en;
    return (table[key] || Texts.en[key]).replace(/\{(\w+)\}/g, (_, name) => String(values && values[name]));
  }

  // Null until /api/health answered as a list server; then the API's base.
  let api = null;
  const onGamePage = !new URLSearchParams(location.search).has('tmbclean');
  const ready = !onGamePage ? Promise.resolve(false) : fetch('api/health', { cache: 'no-store', headers: { Accept: 'application/json' } })
    .then((answer) => answer.ok ? answer.json() : null)
    .then((health) => {
      if (!health || health.ok !== true || typeof health.version !== 'string') return false;
      api = new URL('api/', location.href).href;
      Offer();
      return true;
    }, () => false);

  // The room: the link's #room=NAME, else the last one used here.
  function RememberedRoom() {
    try {
      const kept = localStorage.getItem(RoomKey);
      if (kept && Room.test(kept)) return kept;
    } catch (e) { /* no storage: the default */ }
    return 'world';
  }
  let room = RememberedRoom();
  function SetRoom(next) {
    if (!Room.test(next)) return false;
    room = next;
    try { localStorage.setItem(RoomKey, next); } catch (e) { /* kept for this tab only */ }
    for (const field of document.querySelectorAll('.shared-room')) field.value = next;
    return true;
  }
  function RoomFromLink() {
    const asked = new URLSearchParams(location.hash.slice(1)).get('room');
    if (asked !== null && SetRoom(asked.toLowerCase()) && !lists.hidden) ShowLists();
  }
  window.addEventListener('hashchange', RoomFromLink);

  async function Call(method, path, body, headers) {
    let answer;
    try {
      answer = await fetch(api + path, { method, body, cache: 'no-store', headers: { Accept: 'application/json', ...headers } });
    } catch (error) {
      return { status: 0, json: {}, why: error && error.message || String(error) };
    }
    let json = {};
    try { json = await answer.json(); } catch (e) { /* not JSON: said by its status */ }
    const why = json && typeof json.error === 'string' ? json.error + (json.message ? ': ' + json.message : '')
      : 'HTTP ' + answer.status;
    return { status: answer.status, json: json || {}, why, retry: answer.headers.get('Retry-After') };
  }

  // --- a run of the game ----------------------------------------------------
  function RunStarted(host) {
    const noted = { ticket: null, spent: false, last: null };
    host.shared = noted;
    ready.then((yes) => {
      if (!yes) return;
      Call('POST', 'tickets').then((answer) => {
        if (answer.status === 201 && /^[0-9a-f]{32}$/.test(answer.json.ticket)) noted.ticket = answer.json.ticket;
      });
    });
    // Each last game the run stores, as stored (its bytes copied: the
    // program's memory goes with it).
    const store = host.storeFile;
    if (!store) return;
    host.storeFile = (FS, name, wakeUp) => {
      const base = name.split('/').pop();
      if (LastGame.test(base)) {
        try { noted.last = { name: base, bytes: FS.readFile(name).slice() }; } catch (e) { /* not offered */ }
      }
      store(FS, name, wakeUp);
    };
  }

  function Ended(host, box) {
    for (const old of box.querySelectorAll('.shared-send')) old.remove();
    const noted = host.shared;
    if (!api || host.watching || !noted || !noted.last) return;
    const form = document.createElement('form');
    form.className = 'shared-send';
    form.noValidate = true;  // the page says what a room is, in the game's language
    const label = document.createElement('label');
    const field = RoomField();
    label.append(T('room') + ' ', field);
    const button = document.createElement('button');
    button.type = 'submit';
    button.textContent = T('send');
    const said = document.createElement('p');
    said.setAttribute('role', 'status');
    said.className = 'shared-said';
    form.append(label, ' ', button, said);
    form.addEventListener('submit', async (e) => {
      e.preventDefault();
      if (!SetRoom(field.value.trim().toLowerCase())) {
        said.textContent = T('badRoom');
        return;
      }
      button.disabled = true;
      said.textContent = T('sending');
      const headers = { 'Content-Type': 'application/octet-stream' };
      const withTicket = noted.ticket && !noted.spent;
      if (withTicket) headers['X-Tumbarok-Ticket'] = noted.ticket;
      const sentTo = room;
      const answer = await Call('POST', 'rooms/' + sentTo + '/results', noted.last.bytes, headers);
      button.disabled = false;
      // Used, or refused itself: not sent again (a refused game leaves it unused).
      if (withTicket && (answer.status === 201 || /^ticket_/.test(answer.json.error))) noted.spent = true;
      said.textContent = SendLine(answer, sentTo);
      said.dataset.status = String(answer.status);
      if (answer.status === 201) {
        button.disabled = true;  // sent once; the list shows it
        if (!lists.hidden) ShowLists();
      }
    });
    // Above the box's own buttons.
    const buttons = box.querySelector('button');
    if (buttons && buttons.parentElement.parentElement === box) box.insertBefore(form, buttons.parentElement);
    else box.append(form);
    window.dispatchEvent(new Event('resize'));
  }

  function SendLine(answer, sentTo) {
    if (answer.status === 201) {
      const j = answer.json;
      const line = Number.isInteger(j.rank) ? T('placed', { rank: j.rank, room: sentTo }) : T('notPlaced', { room: sentTo });
      return j.ticketed === false ? line + ' (' + T('unticketed') + ')' : line;
    }
    if (answer.status === 0) return T('noAnswer', { why: answer.why });
    if (answer.status === 429 || answer.status >= 500) return T('busy', { why: answer.why });
    return T('refused', { why: answer.why });
  }

  function RoomField() {
    const field = document.createElement('input');
    field.className = 'shared-room';
    field.value = room;
    field.size = 12;
    field.maxLength = 32;
    field.autocomplete = 'off';
    field.spellcheck = false;
    field.setAttribute('autocapitalize', 'off');
    field.pattern = '[a-z0-9\\-]{1,32}';
    return field;
  }

  // --- the room's lists -----------------------------------------------------
  const lists = document.createElement('section');
  lists.id = 'shared-lists';
  lists.hidden = true;
  lists.setAttribute('aria-labelledby', 'shared-heading');
  let opener = null;

  function Offer() {
    const button = document.createElement('button');
    button.type = 'button';
    button.id = 'shared-open';
    button.textContent = T('lists');
    button.addEventListener('click', () => ShowLists());
    new MutationObserver(() => { button.textContent = T('lists'); })
      .observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
    const bar = document.getElementById('bar');
    const before = document.getElementById('clean-link');
    if (bar) bar.insertBefore(button, before && before.parentNode === bar ? before : null);
    document.body.append(lists);
    opener = button;
    RoomFromLink();
    window.dispatchEvent(new Event('resize'));
  }

  async function ShowLists() {
    const shownRoom = room;
    const heading = document.createElement('h2');
    heading.id = 'shared-heading';
    heading.textContent = T('listsOf', { room: shownRoom });
    heading.tabIndex = -1;
    const form = document.createElement('form');
    form.noValidate = true;
    const label = document.createElement('label');
    const field = RoomField();
    label.append(T('room') + ' ', field);
    const show = document.createElement('button');
    show.type = 'submit';
    show.textContent = T('show');
    const close = document.createElement('button');
    close.type = 'button';
    close.textContent = T('close');
    close.addEventListener('click', HideLists);
    const said = document.createElement('p');
    said.setAttribute('role', 'status');
    said.textContent = T('reading');
    form.append(label, ' ', show, ' ', close);
    form.addEventListener('submit', (e) => {
      e.preventDefault();
      if (SetRoom(field.value.trim().toLowerCase())) ShowLists();
      else said.textContent = T('badRoom');
    });
    lists.replaceChildren(heading, form, said);
    const wasHidden = lists.hidden;
    lists.hidden = false;
    document.body.classList.add('shared-lists-open');
    if (wasHidden) heading.focus();

    const answer = await Call('GET', 'rooms/' + shownRoom + '/lists');
    if (lists.hidden || room !== shownRoom) return;
    if (answer.status !== 200 || !Array.isArray(answer.json.lists)) {
      said.textContent = T('unreadable', { why: answer.status === 0 ? answer.why : answer.why });
      return;
    }
    said.textContent = '';
    for (const [variant, title, sign] of Variants) {
      const list = answer.json.lists.find((l) => l && l.variant === variant);
      lists.append(Table(title + ' (' + sign + ')', title, list && Array.isArray(list.entries) ? list.entries : [], shownRoom));
    }
  }

  function Table(caption, variant, entries, shownRoom) {
    const table = document.createElement('table');
    table.createCaption().textContent = caption;
    const head = table.createTHead().insertRow();
    for (const key of ['rank', 'name', 'score', 'level', 'date', 'game']) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.textContent = T(key);
      head.append(th);
    }
    const body = table.createTBody();
    if (!entries.length) {
      const cell = body.insertRow().insertCell();
      cell.colSpan = 6;
      cell.textContent = T('empty');
    }
    for (const entry of entries) {
      const row = body.insertRow();
      const rank = document.createElement('th');
      rank.scope = 'row';
      rank.textContent = String(entry.rank);
      row.append(rank);
      // A name is the player's text, never markup.
      const name = row.insertCell();
      name.textContent = String(entry.name);
      if (entry.ticketed === false) {
        const mark = document.createElement('abbr');
        mark.className = 'unticketed';
        mark.title = T('unticketedWhy');
        mark.textContent = T('unticketed');
        name.append(' ', mark);
      }
      row.insertCell().textContent = String(entry.score);
      row.insertCell().textContent = String(entry.level);
      row.insertCell().textContent = String(entry.date || '');
      const link = document.createElement('a');
      const id = Number(entry.id);
      link.href = api + 'results/' + id + '/recording';
      link.textContent = T('watch');
      link.setAttribute('aria-label', T('watchLabel', { name: entry.name, rank: entry.rank, variant }));
      link.addEventListener('click', (e) => {
        e.preventDefault();
        WatchEntry(id, shownRoom, link);
      });
      row.insertCell().append(link);
    }
    return table;
  }

  async function WatchEntry(id, shownRoom, link) {
    const answer = await fetch(api + 'results/' + id + '/recording', { cache: 'no-store' }).catch(() => null);
    if (!answer || !answer.ok) {
      link.textContent = T('unreadable', { why: answer ? 'HTTP ' + answer.status : 'no answer' });
      return;
    }
    const bytes = new Uint8Array(await answer.arrayBuffer());
    HideLists(false);
    window.TumbarokPage.Watch({ name: shownRoom + '-' + id + '.rec', bytes });
  }

  function HideLists(refocus) {
    lists.hidden = true;
    document.body.classList.remove('shared-lists-open');
    if (refocus !== false && opener) opener.focus();
  }
  lists.addEventListener('keydown', (e) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      HideLists();
    }
  });

  return { RunStarted, Ended, ready, get room() { return room; } };
})();
