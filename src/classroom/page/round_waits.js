// The lobby's word to a student who presses keys before the teacher's Start: the server
// holds those keys back and says so (in the page's language); it sends the notice empty
// once the round has started for this game, which takes it away.
const utf8 = new TextDecoder();

export function roundWaits() {
  const note = document.createElement('p');
  note.id = 'round-waits';
  note.setAttribute('role', 'status');
  note.hidden = true;
  Object.assign(note.style, {
    position: 'fixed', left: '50%', bottom: '1em', transform: 'translateX(-50%)',
    maxWidth: '90vw', margin: '0', padding: '0.5em 1em', background: '#024',
    border: '1px solid #8cf', borderRadius: '6px', color: '#fff', textAlign: 'center',
  });
  document.body.append(note);
  return (message) => {
    note.textContent = utf8.decode(message.subarray(1));
    note.hidden = note.textContent === '';
  };
}
