// What a screen reader says: the rows of the screen that changed, once the screen has
// settled (the bonus game redraws many times a second; saying each frame would flood
// the reader), each column of a row on its own (columns are runs of text apart by two
// or more spaces, which a reader would otherwise run together).
const SETTLE_MS = 500;

export function spokenScreen(region) {
  let timer = 0;
  let said = [];
  return {
    // `rows`: the screen's rows as text, called whenever they change.
    changed(rows) {
      clearTimeout(timer);
      timer = setTimeout(() => {
        const fresh = [];
        rows.forEach((text, r) => { if (text !== (said[r] || '') && text.trim()) fresh.push(text); });
        said = rows.slice();
        if (fresh.length === 0) return;
        region.replaceChildren(...fresh.flatMap((text) => text.trim().split(/ {2,}|\u3000+/)
          .filter(Boolean).map((column) => {
            const p = document.createElement('p');
            p.textContent = column;
            return p;
          })));
        region.dataset.said = String(Number(region.dataset.said || 0) + 1);
      }, SETTLE_MS);
    },
  };
}
