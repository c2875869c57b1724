// The player in a frame of its own (lantern-player.html): the frame's
// query is the run's address, less the element's own attributes poster=
// and autoplay, which it takes as the element does.
import './lantern-player.js';

const player = document.querySelector('lantern-player');
const query = new URLSearchParams(location.search);
if (query.has('poster')) player.setAttribute('poster', query.get('poster'));
if (query.has('autoplay')) player.setAttribute('autoplay', '');
player.run = `?${location.search.slice(1).split('&')
  .filter((field) => !/^(poster|autoplay)(=|$)/.test(field)).join('&')}`;
