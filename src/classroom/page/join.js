// The join page: the student's name first, through a real text field (the device's input
// method composes it), checked by the server as it is typed; then the join code from the
// projector. The ticket the server gives goes with the page to its game.
const texts = await fetch('/texts.json').then((r) => r.json()).catch(() => ({}));
const language = (navigator.language || '').toLowerCase().startsWith('en') ? 'en' : 'ja';
const say = (key) => (texts[language] && texts[language][key]) || key;
document.documentElement.lang = language;
for (const element of document.querySelectorAll('[data-text]')) {
  element.textContent = say(element.dataset.text);
}
document.title = say('join.title');

const form = document.getElementById('join');
const name = document.getElementById('name');
const code = document.getElementById('code');
const nameReason = document.getElementById('name-reason');
const codeReason = document.getElementById('code-reason');
code.value = new URLSearchParams(location.search).get('code') || '';

let composing = false;
let checkTimer = 0;
let checked = 0;

function showReason(element, text, fine) {
  element.textContent = text;
  element.classList.toggle('fine', Boolean(fine));
}

async function checkName() {
  const asked = ++checked;
  const value = name.value;
  if (value === '') { showReason(nameReason, ''); return; }
  try {
    const answer = await fetch('/join/check?name=' + encodeURIComponent(value)).then((r) => r.json());
    if (asked !== checked) return;  // a later check is under way
    showReason(nameReason, answer.ok ? say('join.ok') : answer.reason, answer.ok);
    name.setAttribute('aria-invalid', answer.ok ? 'false' : 'true');
  } catch {
    if (asked === checked) showReason(nameReason, say('join.lost'));
  }
}

// Checked as typed; while the input method composes, only what it commits.
name.addEventListener('compositionstart', () => { composing = true; });
name.addEventListener('compositionend', () => { composing = false; scheduleCheck(); });
name.addEventListener('input', (e) => { if (!composing && !e.isComposing) scheduleCheck(); });
function scheduleCheck() {
  clearTimeout(checkTimer);
  checkTimer = setTimeout(checkName, 120);
}

form.addEventListener('submit', async (e) => {
  e.preventDefault();
  if (composing) return;
  const query = new URLSearchParams({ code: code.value.trim(), name: name.value });
  let answer;
  try {
    answer = await fetch('/join/enter?' + query).then((r) => r.json());
  } catch {
    showReason(codeReason, say('join.lost'));
    return;
  }
  if (!answer.ok) {
    showReason(answer.field === 'code' ? codeReason : nameReason, answer.reason);
    (answer.field === 'code' ? code : name).focus();
    return;
  }
  sessionStorage.removeItem('pekemaru-token');
  sessionStorage.setItem('pekemaru-join', answer.ticket);
  location.href = '/';
});

(code.value ? name : name).focus();
