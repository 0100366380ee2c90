// The teacher's sets: a table chosen (or dropped) is checked by the server, every fault
// shown at once by row and column; a table without faults becomes the room's set under
// the name the teacher types, never replacing one without asking.
"use strict";

const section = document.getElementById("sets-section");

function element(tag, properties = {}, ...children) {
  const made = Object.assign(document.createElement(tag), properties);
  made.append(...children);
  return made;
}

const file = element("input", { type: "file", id: "set-file", accept: ".csv,.tsv,.txt,text/csv",
  ariaLabel: "問題集の表（CSV）" });
const check = element("button", { type: "button", id: "set-check" }, "表を確かめる");
const name = element("input", { type: "text", id: "set-name", maxLength: 32,
  placeholder: "問題集の名前（例: 理科1）", ariaLabel: "問題集の名前" });
const use = element("button", { type: "button", id: "set-use", disabled: true }, "この問題集を使う");
const status = element("p", { id: "set-status", role: "status" });
const findings = element("ol", { id: "set-findings" });
const preview = element("div", { id: "set-preview" });

section.append(
  element("h2", { id: "sets-title" }, "問題集"),
  element("p", { className: "set-hint" },
    "表計算ソフトで 1 行に 1 問（問題、選択肢 1～5、正解の番号）を書き、「CSV UTF-8」で保存したファイルを選ぶか、ここに落としてください。"),
  element("p", {}, file, " ", check),
  status,
  findings,
  preview,
  element("p", {}, name, " ", use));

let chosen = null;  // the table's bytes and name, as last checked

function tell(text, bad) {
  status.textContent = text;
  status.classList.toggle("bad", Boolean(bad));
}

function showFindings(list) {
  findings.replaceChildren(...list.map((finding) => element("li",
    { className: finding.severity === "error" ? "error" : "warning" },
    (finding.row ? finding.row + " 行" + (finding.column ? " " + finding.column + " 列" : "") + "： " : ""),
    finding.text)));
}

// The cells a character takes on the game's screen: two for a full-width one.
function cells(character) {
  const code = character.codePointAt(0);
  return code < 0x100 || (code >= 0xff61 && code <= 0xff9f) ? 1 : 2;
}

// A line as the 80-column screen shows it: what goes past the last column goes on at the
// start of the next row.
function screenRows(text) {
  const rows = [];
  let row = "";
  let width = 0;
  for (const character of text) {
    if (width + cells(character) > 80) {
      rows.push(row);
      row = "";
      width = 0;
    }
    row += character;
    width += cells(character);
  }
  rows.push(row);
  return rows;
}

// Each question as the game will show it: the question from column 20, the choices from
// column 25, the right one marked.
function showPreview(questions) {
  preview.replaceChildren(...questions.map((question, i) => {
    const lines = [...screenRows(" ".repeat(19) + question.question), ""];
    question.choices.forEach((choice, c) => {
      const right = c + 1 === question.answer;
      lines.push(...screenRows((right ? " ".repeat(19) + "正解→" : " ".repeat(24)) + choice));
    });
    return element("figure", { className: "set-question" },
      element("figcaption", {}, "問 " + (i + 1) + "（" + question.row + " 行）"),
      element("pre", {}, lines.join("\n")));
  }));
}

async function send(route, query) {
  const response = await fetch("/teacher/set/" + route + "?" + new URLSearchParams(query), {
    method: "POST", body: chosen.bytes, headers: { "Content-Type": "text/csv" },
    credentials: "same-origin",
  });
  if (response.status === 413) return { written: false, refused: "表が 4 MiB を超えています。一つの問題集は 100 問までです", findings: [] };
  if (response.status === 403) return { written: false, refused: "先生の画面のトークンがありません。/teacher?token=… で開き直してください", findings: [] };
  return response.json();
}

async function checkTable() {
  const picked = file.files[0];
  if (!picked) return tell("表のファイルを選んでください", true);
  chosen = { bytes: await picked.arrayBuffer(), name: picked.name };
  use.disabled = true;
  tell("確かめています…");
  const answer = await send("check", { file: chosen.name });
  showFindings(answer.findings);
  showPreview(answer.preview || []);
  if (answer.refused) return tell(answer.refused, true);
  const errors = answer.findings.filter((f) => f.severity === "error").length;
  if (errors > 0) return tell("直すところが " + errors + " か所あります。表を直して保存し、もう一度選んでください", true);
  use.disabled = false;
  tell("問題はありません。名前を付けて「この問題集を使う」を押してください");
}

async function useTable(replace) {
  if (!chosen) return;
  const typed = name.value.trim();
  if (!typed) return tell("問題集の名前を入れてください", true);
  const query = { file: chosen.name, name: typed };
  if (replace) query.replace = "1";
  const answer = await send("import", query);
  if (answer.refused) return tell(answer.refused, true);
  const exists = answer.findings.some((f) => f.code === "set-exists");
  if (exists && !replace) {
    if (window.confirm("「" + typed + "」という問題集がもうあります。置き換えますか？")) return useTable(true);
    return tell("置き換えませんでした。別の名前を付けてください", true);
  }
  showFindings(answer.findings);
  if (!answer.written) return tell("取り込めませんでした", true);
  tell("「" + typed + "」を取り込み、この教室の問題集にしました");
}

// Shown on the teacher's own view only: the projector's (without the token) cannot change
// the room's sets, and the server says which this is.
fetch("/teacher/set/list", { credentials: "same-origin" })
  .then((response) => { section.hidden = !response.ok; })
  .catch(() => {});

check.addEventListener("click", () => { checkTable().catch((e) => tell(String(e), true)); });
use.addEventListener("click", () => { useTable(false).catch((e) => tell(String(e), true)); });
file.addEventListener("change", () => { use.disabled = true; });
section.addEventListener("dragover", (event) => event.preventDefault());
section.addEventListener("drop", (event) => {
  event.preventDefault();
  if (event.dataTransfer.files.length > 0) {
    file.files = event.dataTransfer.files;
    checkTable().catch((e) => tell(String(e), true));
  }
});
