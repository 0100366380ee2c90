// The teacher's view: the state the server pushes over a WebSocket, shown as it comes.
// Opened without the token it is the projector's (the join code, who has joined, the
// standings, the podium); with it, the controls of the lesson and what each question got.
import { catalogue, say, fill } from '/teacher/lesson_texts.js';

await catalogue();
fill(document);

const byId = (id) => document.getElementById(id);
let socket = null;
let lastState = null;

function element(tag, text, className) {
  const made = document.createElement(tag);
  if (text !== undefined) made.textContent = String(text);
  if (className) made.className = className;
  return made;
}

function shownName(student) {
  return student.name === null ? say('teacher.hidden') : student.name;
}

function points(student) {
  return student.finished ? student.finalScore : student.score;
}

function button(key, command) {
  const made = element('button', say(key));
  made.type = 'button';
  made.addEventListener('click', () => send(command));
  return made;
}

function send(command) {
  if (socket && socket.readyState === WebSocket.OPEN) socket.send(command);
}

function showJoin(state, lesson) {
  byId('join-code').textContent = lesson.code;
  byId('addresses').replaceChildren(...state.join.map((url) => element('li', url + 'join')));
}

function showLobby(lesson) {
  byId('lobby-empty').hidden = lesson.students.length > 0;
  byId('lobby').replaceChildren(...lesson.students.map((student) => {
    const item = element('li', undefined, student.hidden ? 'hidden-name' : '');
    item.id = 'student-' + student.id;
    item.append(element('span', shownName(student), 'name'));
    if (lesson.controller) {
      item.append(button(student.hidden ? 'teacher.show' : 'teacher.hide',
                         (student.hidden ? 'show ' : 'hide ') + student.id),
                  button('teacher.remove', 'remove ' + student.id));
    }
    return item;
  }));
}

function showControls(lesson) {
  byId('controls').hidden = !lesson.controller;
  byId('locked').hidden = lesson.controller;
  byId('phase').textContent = say('teacher.phase.' + lesson.phase);
  byId('do-round').hidden = !(lesson.phase === 'free' || lesson.phase === 'ended');
  byId('do-start').hidden = lesson.phase !== 'lobby';
  byId('do-end').hidden = lesson.phase !== 'running';
  byId('do-free').hidden = lesson.phase === 'free';
  const results = lesson.results || {};
  byId('download').hidden = !results.ready;
  byId('saved').textContent = results.kept ? say('teacher.saved').replace('{0}', results.name)
    : results.problem || '';
}

function showStandings(lesson) {
  byId('standings').querySelector('tbody').replaceChildren(...lesson.students.map((s) => {
    const row = element('tr');
    row.id = 'standing-' + s.id;
    const question = s.finished ? say('teacher.done') : s.question || '';
    // Equal points share their place.
    const place = 1 + lesson.students.filter((other) => points(other) > points(s)).length;
    for (const value of [place, shownName(s), question, s.correct, points(s)]) {
      row.append(element('td', value));
    }
    return row;
  }));
}

function showQuestions(lesson) {
  const questions = lesson.questions || [];
  byId('questions-section').hidden = !lesson.controller || questions.length === 0;
  // The question the class got wrong most: the lowest share right among those answered.
  let hardest = null;
  for (const q of questions) {
    if (q.answered === 0) continue;
    const share = q.rightCount / q.answered;
    if (share < 1 && (hardest === null || share < hardest.share)) hardest = { number: q.number, share };
  }
  byId('questions').querySelector('tbody').replaceChildren(...questions.map((q) => {
    const row = element('tr', undefined, hardest && hardest.number === q.number ? 'hardest' : '');
    row.id = 'question-' + q.number;
    if (row.className) row.title = say('teacher.hardest');
    row.append(element('td', q.number), element('td', q.text),
               element('td', say('teacher.rightCount').replace('{0}', q.rightCount)
                 .replace('{1}', q.answered)));
    q.picks.forEach((count, c) => {
      row.append(element('td', count, c + 1 === q.right ? 'right' : ''));
    });
    return row;
  }));
}

function showPodium(lesson) {
  const ended = lesson.phase === 'ended';
  byId('podium-section').hidden = !ended;
  if (!ended) return;
  const played = lesson.students.filter((s) => s.started);
  // Equal scores share their place: one more than those above.
  const place = (s) => {
    const above = played.filter((other) => points(other) > points(s)).length;
    const item = element('li', undefined, above === 0 ? 'first' : '');
    item.append(element('span', say('teacher.place').replace('{0}', above + 1), 'place'),
                element('span', shownName(s), 'name'), element('span', points(s), 'score'));
    return item;
  };
  byId('podium').replaceChildren(...played.slice(0, 3).map(place));
  byId('podium-rest').replaceChildren(...played.slice(3).map(place));
}

function showOld(state) {
  byId('ranking').replaceChildren(...state.ranking.map((row, i) => {
    const item = element('li');
    item.id = 'rank-' + i;
    item.append(element('span', row.name, 'name'), element('span', row.score, 'score'));
    return item;
  }));
  byId('games-summary').textContent =
    `${state.running} / ${state.maxGames}: ${state.playing} playing, ${state.held} held`;
  byId('games').querySelector('tbody').replaceChildren(...state.games.map((game) => {
    const row = element('tr', undefined, game.state);
    const shown = game.state === 'playing' && game.typing ? 'typing a name' : game.state;
    for (const value of [game.number, shown, game.address, game.keysDropped]) {
      row.append(element('td', value));
    }
    return row;
  }));
  byId('games-section').hidden = !state.lesson.controller;
}

function show(state) {
  lastState = state;
  const lesson = state.lesson;
  showJoin(state, lesson);
  showControls(lesson);
  showLobby(lesson);
  showStandings(lesson);
  showQuestions(lesson);
  showPodium(lesson);
  showOld(state);
}

byId('do-round').addEventListener('click', () => send('round'));
byId('do-start').addEventListener('click', () => send('start'));
byId('do-end').addEventListener('click', () => send('end'));
byId('do-free').addEventListener('click', () => send('free'));

function connect() {
  const status = byId('connection');
  socket = new WebSocket(`${location.protocol === 'https:' ? 'wss' : 'ws'}://${location.host}/teacher/ws`);
  socket.onopen = () => {
    status.textContent = say('teacher.live');
    status.className = '';
  };
  socket.onmessage = (event) => show(JSON.parse(event.data));
  socket.onclose = () => {
    status.textContent = say('teacher.lost');
    status.className = 'lost';
    setTimeout(connect, 2000);
  };
}

connect();
export { lastState };
