// The touch keys under or beside the grid. Everywhere but at a name prompt they are the
// game's keys; at a name prompt a key of theirs would enter the name, so there they are a
// key that opens the device's keyboard (the text field, where the input method composes),
// Backspace and Enter. A key goes at its click, so that a finger sliding off sends nothing
// and a keyboard's Enter or space on a focused key works too.
export function touchKeys(bar, { send, openKeyboard, activity }) {
  const buttons = [...bar.querySelectorAll('button')];
  for (const button of buttons) {
    // The focus stays where it is (the text field keeps the device's keyboard open).
    button.addEventListener('pointerdown', (e) => { if (e.pointerType !== 'mouse') e.preventDefault(); });
    button.addEventListener('click', () => {
      activity();
      if (button.dataset.action === 'keyboard') openKeyboard();
      else send(button.dataset.control ? String.fromCharCode(Number(button.dataset.control)) : button.dataset.text);
    });
  }
  return {
    // Shows the name prompt's keys (true) or the game's (false).
    naming(active) {
      for (const button of buttons) button.hidden = (button.dataset.mode === 'name') !== active;
    },
  };
}
