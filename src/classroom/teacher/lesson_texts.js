// The lesson's words in the browser's language, from the server's one catalogue.
let texts = {};

export async function catalogue() {
  const all = await fetch('/texts.json').then((r) => r.json()).catch(() => ({}));
  const language = (navigator.language || '').toLowerCase().startsWith('en') ? 'en' : 'ja';
  document.documentElement.lang = language;
  texts = all[language] || {};
  return texts;
}

export function say(key) {
  return texts[key] || key;
}

// Every element with a data-text attribute gets the text of its key.
export function fill(root) {
  for (const element of root.querySelectorAll('[data-text]')) {
    element.textContent = say(element.dataset.text);
  }
  document.title = say('teacher.title');
}
