"""Writes a tiny sentence-embedding model shaped like the real export, for tests.

usage: make_tiny_embedder.py OUT_DIR VOCAB_SIZE WIDTH

OUT_DIR receives model_q4.onnx and its weights in model_q4.onnx_data. Inputs: int64
input_ids and attention_mask (texts x tokens); output: float sentence_embedding (texts x
WIDTH), the mask-weighted mean of a 4-bit (MatMulNBits) projection of each token's
embedding. Needs Debian's python3-onnx.
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

HIDDEN = 32
BLOCK = 32  # MatMulNBits block size: one block per row of the projection


def quantised_projection(rng, width):
    """4-bit weights (two per byte, low nibble first), one float scale per block, zero point 8."""
    codes = rng.integers(0, 16, size=(width, HIDDEN), dtype=np.uint8)
    packed = (codes[:, 0::2] | (codes[:, 1::2] << 4)).astype(np.uint8)
    packed = packed.reshape(width, HIDDEN // BLOCK, BLOCK // 2)
    scales = rng.uniform(0.05, 0.2, size=(width * (HIDDEN // BLOCK),)).astype(np.float32)
    return packed, scales


def main():
    out_dir, vocab, width = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = np.random.default_rng(7)
    table = rng.normal(0, 1, size=(vocab, HIDDEN)).astype(np.float32)
    packed, scales = quantised_projection(rng, width)

    nodes = [
        helper.make_node("Gather", ["table", "input_ids"], ["tokens"]),
        helper.make_node(
            "MatMulNBits", ["tokens", "weights", "scales"], ["projected"], domain="com.microsoft",
            K=HIDDEN, N=width, bits=4, block_size=BLOCK),
        # The axes are node attributes, not initialisers, so that every initialiser goes to the
        # external file while shape inference can still read them.
        helper.make_node("Constant", [], ["last_axis"], value=numpy_helper.from_array(
            np.array([2], dtype=np.int64))),
        helper.make_node("Constant", [], ["token_axis"], value=numpy_helper.from_array(
            np.array([1], dtype=np.int64))),
        helper.make_node("Cast", ["attention_mask"], ["mask"], to=TensorProto.FLOAT),
        helper.make_node("Unsqueeze", ["mask", "last_axis"], ["mask3"]),
        helper.make_node("Mul", ["projected", "mask3"], ["masked"]),
        helper.make_node("ReduceSum", ["masked", "token_axis"], ["summed"], keepdims=0),
        helper.make_node("ReduceSum", ["mask3", "token_axis"], ["count"], keepdims=0),
        helper.make_node("Div", ["summed", "count"], ["sentence_embedding"]),
    ]
    graph = helper.make_graph(
        nodes, "tiny_embedder",
        [helper.make_tensor_value_info("input_ids", TensorProto.INT64, ["texts", "tokens"]),
         helper.make_tensor_value_info("attention_mask", TensorProto.INT64, ["texts", "tokens"])],
        [helper.make_tensor_value_info("sentence_embedding", TensorProto.FLOAT, ["texts", width])],
        initializer=[
            numpy_helper.from_array(table, "table"),
            numpy_helper.from_array(packed, "weights"),
            numpy_helper.from_array(scales, "scales"),
        ])
    model = helper.make_model(
        graph, opset_imports=[helper.make_opsetid("", 13), helper.make_opsetid("com.microsoft", 1)])
    model.ir_version = 8
    onnx.checker.check_model(model)
    os.makedirs(out_dir, exist_ok=True)
    onnx.save_model(model, os.path.join(out_dir, "model_q4.onnx"), save_as_external_data=True,
                    all_tensors_to_one_file=True, location="model_q4.onnx_data", size_threshold=0)


if __name__ == "__main__":
    main()
