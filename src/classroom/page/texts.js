// What the page itself tells a student: in Japanese, or in English for a browser that
// prefers English (the server's notices follow the same choice, by Accept-Language).
const JAPANESE = {
  loading: '読み込み中…',
  lost: '接続が切れました。',
  reconnecting: 'つなぎ直しています…',
  stalled: '接続が止まっています。',
  keysKept: (n) => `押したキー（${n}）は、つながったら送ります。`,
  keysDropped: (n) => `キーが多すぎるため、${n} 個より後は捨てました。`,
  unsure: '切れる直前のキーは、届かなかったかもしれません。画面を確かめてください。',
  oldGameEnded: '前のゲームは、接続が切れている間に終わりました。新しいゲームです。',
  gameEnded: 'ゲームは終わりました。',
  newGame: '新しいゲーム',
  highContrast: '高コントラスト',
};
const ENGLISH = {
  loading: 'Loading…',
  lost: 'The connection was lost.',
  reconnecting: 'Reconnecting…',
  stalled: 'The connection has stalled.',
  keysKept: (n) => `The keys pressed (${n}) go once it is back.`,
  keysDropped: (n) => `Too many keys: those after the first ${n} were dropped.`,
  unsure: 'The last keys before it was lost may not have arrived. Check the screen.',
  oldGameEnded: 'The old game ended while the connection was down. This is a new game.',
  gameEnded: 'The game has ended.',
  newGame: 'New game',
  highContrast: 'High contrast',
};

// English when the browser ranks an English language above every Japanese one.
export function pageTexts(languages = navigator.languages || [navigator.language || 'ja']) {
  for (const tag of languages) {
    const l = String(tag).toLowerCase();
    if (l === 'ja' || l.startsWith('ja-')) return JAPANESE;
    if (l === 'en' || l.startsWith('en-')) return ENGLISH;
  }
  return JAPANESE;
}
