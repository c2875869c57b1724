// Appended to the module's glue (--post-js): the module's files as the
// page writes them (landscape's map, a picked picture for the map maker),
// by names that the closure compiler, which renames FS's own, keeps.
Module['files'] = {
  'writeFile': (path, data) => FS.writeFile(path, data),
  'unlink': (path) => FS.unlink(path),
  'open': (path, flags) => FS.open(path, flags),
  'write': (stream, data, offset, length) => FS.write(stream, data, offset, length),
  'close': (stream) => FS.close(stream),
};
