// The teacher's view: the state the server pushes over a WebSocket, shown as it comes.
"use strict";

function show(state) {
  const addresses = document.getElementById("addresses");
  addresses.replaceChildren(...state.join.map((url) => {
    const item = document.createElement("li");
    item.textContent = url;
    return item;
  }));

  const ranking = document.getElementById("ranking");
  ranking.replaceChildren(...state.ranking.map((row, i) => {
    const item = document.createElement("li");
    item.id = "rank-" + i;
    const name = document.createElement("span");
    name.className = "name";
    name.textContent = row.name;
    const score = document.createElement("span");
    score.className = "score";
    score.textContent = row.score;
    item.append(name, score);
    return item;
  }));

  document.getElementById("games-summary").textContent =
    `${state.running} of ${state.maxGames} games running: ${state.playing} connected, ${state.held} held (page gone, waiting for it to come back). The game's screens are not told apart beyond "typing a name".`;
  const body = document.querySelector("#games tbody");
  body.replaceChildren(...state.games.map((game) => {
    const row = document.createElement("tr");
    row.className = game.state;
    const state = game.state === "playing" && game.typing ? "typing a name" : game.state;
    for (const value of [game.number, state, game.address, game.keysDropped]) {
      const cell = document.createElement("td");
      cell.textContent = String(value);
      row.append(cell);
    }
    return row;
  }));
}

function connect() {
  const status = document.getElementById("connection");
  const socket = new WebSocket(`ws://${location.host}/teacher/ws`);
  socket.onopen = () => {
    status.textContent = "live";
    status.className = "";
  };
  socket.onmessage = (event) => show(JSON.parse(event.data));
  socket.onclose = () => {
    status.textContent = "connection lost; trying again…";
    status.className = "lost";
    setTimeout(connect, 2000);
  };
}

connect();
