// Reads back every cell of a zelto-html page as the browser drew it: its
// character, its place and size, its colours and whether it blinks. The
// blinking is noted from the running animations first, then every
// animation is held at its start, so that the colours read are the shown
// ones. Returns {width, height, rows, cells: [[row, column, char, left, top,
// width, height, colour, background, blink], ...]}.
(function () {
  const pre = document.querySelector("pre");
  const blinking = new Set();
  for (const animation of document.getAnimations()) {
    if (animation.playState === "running" && animation.animationName === "k") blinking.add(animation.effect.target);
  }
  for (const animation of document.getAnimations()) {
    animation.pause();
    animation.currentTime = 0;
  }
  const box = pre.getBoundingClientRect();
  const background = (element) => {
    for (; element; element = element.parentElement) {
      const colour = getComputedStyle(element).backgroundColor;
      if (colour !== "rgba(0, 0, 0, 0)" && colour !== "transparent") return colour;
    }
    return "rgb(255, 255, 255)";
  };
  const cells = [];
  const range = document.createRange();
  const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
  let row = 0;
  let column = 0;
  while (walker.nextNode()) {
    const node = walker.currentNode;
    const element = node.parentElement;
    const colour = getComputedStyle(element).color;
    const shade = background(element);
    let blink = false;
    for (let e = element; e && e !== pre.parentElement; e = e.parentElement) if (blinking.has(e)) blink = true;
    for (let i = 0; i < node.data.length; ++i) {
      const char = node.data[i];
      if (char === "\n") {
        ++row;
        column = 0;
        continue;
      }
      range.setStart(node, i);
      range.setEnd(node, i + 1);
      const r = range.getBoundingClientRect();
      cells.push([row, column, char, r.left - box.left, r.top - box.top, r.width, r.height, colour, shade, blink]);
      ++column;
    }
  }
  return {width: box.width, height: box.height, rows: cells.length ? row + 1 : 0, cells: cells,
          fontSize: parseFloat(getComputedStyle(pre).fontSize), title: document.title,
          viewport: document.documentElement.clientWidth};
})()
